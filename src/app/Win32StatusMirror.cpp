// Status lines copied out on Windows: to the debugger's output (DebugView and the like read
// it), and to standard error when that is a file or a console, as when the program is started
// with its output redirected. A pipe is left out: nobody may read it, and a full one blocks.
#include "app/StatusMirror.h"

#include <QString>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qv::app {

void MirrorStatusLine(std::string_view line) {
  const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  OutputDebugStringW(reinterpret_cast<const wchar_t*>((text + QLatin1Char('\n')).utf16()));
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const DWORD type = GetFileType(error);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) return;
  std::string bytes(line);
  bytes += "\r\n";
  DWORD written = 0;
  WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace qv::app
