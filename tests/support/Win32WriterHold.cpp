#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdexcept>

#include "support/WriterHold.h"

namespace qv::test {

WriterHold::WriterHold(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
  held_ = reinterpret_cast<intptr_t>(handle);
}

WriterHold::~WriterHold() { CloseHandle(reinterpret_cast<HANDLE>(held_)); }

}  // namespace qv::test
