// The single-instance lock on Windows: the named mutex. The system closes a process's handles
// when it ends, however it ends, so the name is free again with its last holder; the holder's
// line lives in a small named mapping that goes with the same handles.
#include "app/InstanceLock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "app/ConfigKey.h"

namespace qv::app {

namespace {

constexpr const char* kMutexName = "Quorvane Mutex";
// An INI's own lock is seen from every session: the service runs in the services' session, the
// desktop program in the user's, and the two must meet on a shared INI. (The usual INI keeps
// its name of old, which installers and older copies look for in the user's session.)
constexpr const char* kGlobalNamespace = "Global\\";
constexpr DWORD kNoteSize = 64;

std::string NoteName(const std::string& mutexName) { return mutexName + " Holder"; }

// Windows names files without regard to letter case: C:\Q\A.INI and c:\q\a.ini are one INI.
std::string LowerCase(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return path;
}

// Our line in a named mapping for the ones that come later; null when it cannot be made, which
// costs only the name in their refusal, never the lock.
HANDLE LeaveLine(const std::string& mutexName, const std::string& line) {
  HANDLE note = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kNoteSize,
                                   NoteName(mutexName).c_str());
  if (note == nullptr) return nullptr;
  void* view = MapViewOfFile(note, FILE_MAP_WRITE, 0, 0, kNoteSize);
  if (view == nullptr) {
    CloseHandle(note);
    return nullptr;
  }
  std::memcpy(view, line.data(), std::min<size_t>(line.size(), kNoteSize - 1));
  UnmapViewOfFile(view);
  return note;
}

std::optional<InstanceHolder> ReadLine(const std::string& mutexName) {
  HANDLE note = OpenFileMappingA(FILE_MAP_READ, FALSE, NoteName(mutexName).c_str());
  if (note == nullptr) return std::nullopt;
  std::optional<InstanceHolder> holder;
  if (const void* view = MapViewOfFile(note, FILE_MAP_READ, 0, 0, kNoteSize)) {
    const char* text = static_cast<const char*>(view);
    holder = InstanceHolder::FromLine(std::string_view(text, strnlen(text, kNoteSize)));
    UnmapViewOfFile(view);
  }
  CloseHandle(note);
  return holder;
}

}  // namespace

// The mutex is named, not a file: no temporary folder is involved.
std::string InstanceLock::DefaultPath(const std::string& /*tmpRoot*/) { return kMutexName; }

std::string InstanceLock::PathForConfig(const std::string& iniPath, const std::string& tmpRoot) {
  if (iniPath.empty()) return DefaultPath(tmpRoot);
  return std::string(kGlobalNamespace) + kMutexName + " " + ConfigKey(LowerCase(iniPath));
}

InstanceLock::InstanceLock(const std::string& path, InstanceRole role) {
  if (path.empty()) return;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, path.c_str());
  if (mutex == nullptr) {
    // Made by another account (the service's) whose rights keep us out: it exists, so it is held.
    if (GetLastError() == ERROR_ACCESS_DENIED) {
      state_ = InstanceState::kAlreadyRunning;
      holder_ = ReadLine(path);
    }
    return;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    state_ = InstanceState::kAlreadyRunning;
    holder_ = ReadLine(path);
    return;
  }
  held_ = reinterpret_cast<intptr_t>(mutex);
  state_ = InstanceState::kFirst;
  const InstanceHolder self{role, static_cast<long>(GetCurrentProcessId())};
  if (HANDLE note = LeaveLine(path, self.Line())) holderNote_ = reinterpret_cast<intptr_t>(note);
}

InstanceLock::~InstanceLock() {
  if (holderNote_ != -1) CloseHandle(reinterpret_cast<HANDLE>(holderNote_));
  if (held_ != -1) CloseHandle(reinterpret_cast<HANDLE>(held_));
}

}  // namespace qv::app
