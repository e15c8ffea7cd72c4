#include "service/Win32ServiceControl.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <mutex>

#include "common/Win32Errors.h"

namespace qv::service {

namespace {

// How long the manager waits for the next report of a pending state: the start opens the port
// after a pause of its own, the stop closes it (a Kermit transfer under way is cancelled first).
constexpr DWORD kStartWaitHintMs = 15000;
constexpr DWORD kStopWaitHintMs = 15000;

}  // namespace

struct Win32ServiceControl::State {
  std::mutex mutex;  // guards everything below; held for each report and each stop call
  SERVICE_STATUS_HANDLE handle = nullptr;
  SERVICE_STATUS status{};
  bool stopRequested = false;
  std::function<void()> stop;
  int error = 0;

  // Caller holds `mutex`.
  void Report(DWORD state, DWORD waitHint) {
    status.dwCurrentState = state;
    status.dwWaitHint = waitHint;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status.dwCheckPoint = pending ? status.dwCheckPoint + 1 : 0;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    SetServiceStatus(handle, &status);
  }
};

namespace {

DWORD WINAPI OnControl(DWORD control, DWORD /*type*/, void* /*data*/, void* context) {
  auto& state = *static_cast<Win32ServiceControl::State*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
      const std::lock_guard lock(state.mutex);
      if (!state.stopRequested && state.status.dwCurrentState != SERVICE_STOPPED) {
        state.stopRequested = true;
        state.Report(SERVICE_STOP_PENDING, kStopWaitHintMs);
        if (state.stop) state.stop();
      }
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

}  // namespace

Win32ServiceControl::Win32ServiceControl(const std::wstring& name)
    : state_(std::make_unique<State>()) {
  state_->status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  state_->handle = RegisterServiceCtrlHandlerExW(name.c_str(), OnControl, state_.get());
  if (state_->handle == nullptr) {
    state_->error = LastWin32ErrorCode();
    return;
  }
  const std::lock_guard lock(state_->mutex);
  state_->Report(SERVICE_START_PENDING, kStartWaitHintMs);
}

Win32ServiceControl::~Win32ServiceControl() = default;

int Win32ServiceControl::Error() const { return state_->error; }

void Win32ServiceControl::OnStop(std::function<void()> stop) {
  const std::lock_guard lock(state_->mutex);
  state_->stop = std::move(stop);
  if (state_->stopRequested && state_->stop) state_->stop();
}

void Win32ServiceControl::Running() {
  const std::lock_guard lock(state_->mutex);
  if (state_->handle == nullptr || state_->stopRequested) return;
  state_->Report(SERVICE_RUNNING, 0);
}

void Win32ServiceControl::Alive() {
  const std::lock_guard lock(state_->mutex);
  const DWORD current = state_->status.dwCurrentState;
  if (state_->handle == nullptr) return;
  if (current == SERVICE_START_PENDING || current == SERVICE_STOP_PENDING) {
    state_->Report(current, state_->status.dwWaitHint);
  }
}

void Win32ServiceControl::Stopped(int exitStatus) {
  const std::lock_guard lock(state_->mutex);
  state_->stop = nullptr;
  if (state_->handle == nullptr) return;
  state_->status.dwWin32ExitCode = exitStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  state_->status.dwServiceSpecificExitCode = static_cast<DWORD>(exitStatus);
  state_->Report(SERVICE_STOPPED, 0);
}

}  // namespace qv::service
