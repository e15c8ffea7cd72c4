#include "common/Win32Paths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/ErrorCodes.h"
#include "common/Win32Errors.h"

namespace qv::os {
namespace {

constexpr std::wstring_view kRawPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
constexpr std::wstring_view kShareRawPrefix = L"\\\\?\\UNC\\";

// The absolute, normalised form of `wide`, or the code why the system has none.
int FullPath(const std::wstring& wide, std::wstring& full) {
  full.assign(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return LastWin32ErrorCode();
    if (n < full.size()) {
      full.resize(n);
      return 0;
    }
    full.resize(n);  // too small: `n` is the room needed, its final NUL included
  }
}

}  // namespace

int WidePath(std::string_view path, std::wstring& wide) {
  wide.clear();
  if (path.empty()) return 0;
  // A NUL would end the path early at the system call: a different file, silently.
  if (path.find('\0') != std::string_view::npos) return err::kInvalidPathText;
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                       static_cast<int>(path.size()), nullptr, 0);
  if (size <= 0) return err::kInvalidPathText;
  wide.resize(static_cast<size_t>(size));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide.data(), size);
  return LongForm(wide);
}

int LongForm(std::wstring& wide) {
  if (wide.empty() || wide.starts_with(kRawPrefix) || wide.starts_with(kDevicePrefix)) return 0;
  // A short relative path may still lead below a long working folder: measured whole.
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool absolute = (wide.size() >= 3 && wide[1] == L':' && separator(wide[2])) ||
                        (wide.size() >= 2 && separator(wide[0]) && separator(wide[1]));
  if (absolute && wide.size() < kLongPathFrom) return 0;
  std::wstring full;
  if (const int code = FullPath(wide, full); code != 0) return code;
  if (full.size() < kLongPathFrom || full.starts_with(kDevicePrefix)) return 0;
  if (full.starts_with(L"\\\\")) {
    wide = std::wstring(kShareRawPrefix) + full.substr(2);  // \\server\share\...
  } else {
    wide = std::wstring(kRawPrefix) + full;
  }
  return 0;
}

std::string Utf8FromWide(std::wstring_view wide, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0,
                                 nullptr, nullptr);
  DWORD flags = WC_ERR_INVALID_CHARS;
  if (size <= 0) {
    if (ok != nullptr) *ok = false;
    flags = 0;  // the lone surrogate becomes U+FFFD
    size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  }
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, flags, wide.data(), length, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace qv::os
