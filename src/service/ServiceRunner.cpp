#include "service/ServiceRunner.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/InstanceLock.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/StdUiLoop.h"
#include "config/AppSettings.h"
#include "config/DeviceMap.h"
#include "config/Utf8Path.h"
#include "link/TerminalLink.h"
#include "service/LogOnlyUi.h"
#include "service/ServicePlace.h"

namespace qv::service {

struct ServiceRunner::State {
  ServiceSetup setup;
  StdUiLoop loop;  // the line's own loop; Run's thread runs it
  // Guarded by mutex: the stop request, which the alive ticker waits on as well.
  std::mutex mutex;
  std::condition_variable stopped;
  bool stopRequested = false;
};

namespace {

// What the desktop program's event dispatch does with a failure: it is said, and the line
// goes on.
void Guarded(UiServices& ui, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
  }
}

// Settings the line can be served with, or the exit status that says why not.
std::optional<int> LoadForService(const std::string& configPath, AppSettings& settings,
                                  UiServices& ui) {
  std::error_code unreadable;
  if (!std::filesystem::exists(Utf8Path(configPath), unreadable)) {
    ui.LogStatus(" " + ConfigMissingMessage(configPath));
    return kFailedStart;
  }
  const SettingsPlace place = ServicePlace(configPath, SystemConfigEnvironment());
  try {
    for (const std::string& note : LoadSettingsAt(settings, place)) ui.LogStatus(note);
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
    return kFailedStart;
  }
  // Only the data file can take records without a desktop to type them into.
  if (settings.Modo != kModeKR418) {
    ui.LogStatus(" " + ModeNotServedMessage(settings.Modo));
    return kRefusedMode;
  }
  if (settings.PortSettingsMissing) {
    ui.LogStatus(" Controllare i parametri di configurazione della seriale");
    return kFailedStart;
  }
  MakeDefaultFolders(place, settings);
  return std::nullopt;
}

}  // namespace

ServiceRunner::ServiceRunner(ServiceSetup setup) : state_(std::make_unique<State>()) {
  state_->setup = std::move(setup);
  if (!state_->setup.log) state_->setup.log = &std::cerr;
}

ServiceRunner::~ServiceRunner() = default;

int ServiceRunner::Run() {
  State& s = *state_;
  s.loop.BindToCurrentThread();
  LogOnlyUi ui(*s.setup.log);
  {
    std::lock_guard lock(s.mutex);
    if (s.stopRequested) return kServed;
  }
  const app::InstanceLock instance(ServiceLockPath(s.setup.configPath),
                                   app::InstanceRole::kService);
  if (instance.State() == app::InstanceState::kAlreadyRunning) {
    const auto& holder = instance.Holder();
    ui.LogStatus(" " + ConfigServedMessage(s.setup.configPath,
                                           holder && holder->role == app::InstanceRole::kService,
                                           holder ? holder->pid : 0));
    return kFailedStart;
  }
  AppSettings settings;
  if (const std::optional<int> refused = LoadForService(s.setup.configPath, settings, ui)) {
    return *refused;
  }

  TerminalLink link(settings, ui, s.loop, SteadyClock::Instance(), nullptr,
                    ModeNotServedMessage(kModeKeyboard));
  // The port number leads to the device the INI's "Device Map" names.
  link.Port().SetDevicePathResolver(DevicePathResolver(settings.ConfigFilePath));
  Guarded(ui, [&link] { link.OpenConnectionUnattended(); });
  if (s.setup.ready) s.setup.ready();

  // The ticker only asks; the line's loop answers, so a loop that hangs stops the pings.
  std::atomic<bool> pingQueued = false;
  std::thread ticker([&s, &pingQueued] {
    std::unique_lock lock(s.mutex);
    while (!s.stopped.wait_for(lock, s.setup.aliveEvery, [&s] { return s.stopRequested; })) {
      if (pingQueued.exchange(true)) continue;
      s.loop.Post([&s, &pingQueued] {
        pingQueued = false;
        if (s.setup.alive) s.setup.alive();
      });
    }
  });
  s.loop.Run();
  ticker.join();
  Guarded(ui, [&link] { link.CloseConnection(); });
  return kServed;
}

void ServiceRunner::Stop() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.stopRequested = true;
  }
  s.stopped.notify_all();
  // Through the loop, so that a Stop that comes before Run has started its loop still ends it.
  s.loop.Post([&s] { s.loop.Quit(); });
}

}  // namespace qv::service
