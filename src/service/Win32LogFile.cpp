#include "service/Win32LogFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/Win32Errors.h"
#include "common/Win32Paths.h"

namespace qv::service {

struct Win32LogFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

Win32LogFile::Win32LogFile() : file_(std::make_unique<Handle>()), stream_(this) {}

Win32LogFile::~Win32LogFile() {
  if (!line_.empty()) WriteLine();
}

int Win32LogFile::Open(std::string_view path, std::ostream* mirror) {
  std::wstring wide;
  if (const int code = os::WidePath(path, wide)) return code;
  // FILE_APPEND_DATA alone: every write lands at the end, whoever else writes the file.
  const HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastWin32ErrorCode();
  file_->file = file;
  mirror_ = mirror;
  return 0;
}

Win32LogFile::int_type Win32LogFile::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  line_.push_back(traits_type::to_char_type(ch));
  if (ch == '\n') WriteLine();
  return ch;
}

std::streamsize Win32LogFile::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
  return count;
}

void Win32LogFile::WriteLine() {
  if (file_->file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A line that cannot be written (a full disk) is still shown on the mirror; the service
    // goes on serving the line, which matters more than its log.
    WriteFile(file_->file, line_.data(), static_cast<DWORD>(line_.size()), &written, nullptr);
  }
  if (mirror_ != nullptr)
    mirror_->write(line_.data(), static_cast<std::streamsize>(line_.size())).flush();
  line_.clear();
}

}  // namespace qv::service
