#include "service/Win32ServiceFolder.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include "common/Win32Errors.h"
#include "common/Win32Paths.h"

namespace qv::service {

int ServiceFolder(std::string& folder) {
  wchar_t* programData = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData);
  if (FAILED(found)) {
    CoTaskMemFree(programData);
    return Win32ErrorCode(HRESULT_CODE(found));
  }
  std::wstring wide = std::wstring(programData) + L"\\Quorvane";
  CoTaskMemFree(programData);
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastWin32ErrorCode();
  }
  folder = os::Utf8FromWide(wide);
  return 0;
}

std::string LogPathFor(std::string_view iniPath) {
  const size_t nameStart = iniPath.find_last_of("\\/:") + 1;  // npos + 1 == 0
  const size_t dot = iniPath.rfind('.');
  const size_t stemEnd = dot != std::string_view::npos && dot > nameStart ? dot : iniPath.size();
  return std::string(iniPath.substr(0, stemEnd)) + "-service.log";
}

}  // namespace qv::service
