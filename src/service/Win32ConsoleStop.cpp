#include "service/Win32ConsoleStop.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <mutex>
#include <utility>

namespace qv::service {

namespace {

// The handler has no context of its own: the one instance's state. `stopCall` and `finished`
// are set and cleared under `mutex`; the event is made before the handler is installed and
// closed after it is removed.
std::mutex mutex;
std::function<void()> stopCall;
bool finished = false;
HANDLE finishedEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD /*type*/) {
  {
    const std::lock_guard lock(mutex);
    if (finished) return TRUE;
    if (stopCall) std::exchange(stopCall, nullptr)();
  }
  WaitForSingleObject(finishedEvent, Win32ConsoleStop::kFinishWaitMs);
  return TRUE;
}

}  // namespace

Win32ConsoleStop::Win32ConsoleStop(std::function<void()> stop) {
  {
    const std::lock_guard lock(mutex);
    stopCall = std::move(stop);
    finished = false;
  }
  finishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Win32ConsoleStop::~Win32ConsoleStop() {
  Finished();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  CloseHandle(finishedEvent);
  finishedEvent = nullptr;
}

void Win32ConsoleStop::Finished() {
  {
    const std::lock_guard lock(mutex);
    finished = true;
    stopCall = nullptr;
  }
  SetEvent(finishedEvent);
}

}  // namespace qv::service
