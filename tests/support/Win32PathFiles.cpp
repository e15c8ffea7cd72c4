#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "support/PathFiles.h"

namespace qv::test {
namespace {

std::wstring Wide(std::string_view text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// The test's paths are absolute ("C:\..."); "\\?\" takes them at any length once every
// separator is a backslash.
std::wstring Raw(const std::string& path) {
  std::wstring wide = Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide.starts_with(L"\\\\") ? wide : L"\\\\?\\" + wide;
}

void RemoveRaw(const std::wstring& raw) {
  const DWORD attributes = GetFileAttributesW(raw.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetFileAttributesW(raw.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(raw.c_str());
    return;
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((raw + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") RemoveRaw(raw + L"\\" + entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(raw.c_str());
}

}  // namespace

void MakeFolderAt(const std::string& path) {
  if (!CreateDirectoryW(Raw(path).c_str(), nullptr)) {
    throw std::runtime_error("cannot make " + path + ": error " + std::to_string(GetLastError()));
  }
}

void WriteFileAt(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileW(Raw(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + path);
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFileAt(const std::string& path) {
  HANDLE file = CreateFileW(Raw(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char block[4096];
  DWORD n = 0;
  while (ReadFile(file, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
  CloseHandle(file);
  return bytes;
}

std::vector<std::string> NamesAt(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW((Raw(folder) + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTreeAt(const std::string& path) { RemoveRaw(Raw(path)); }

}  // namespace qv::test
