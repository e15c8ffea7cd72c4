// quorvane-service: the KR418 line served with no window, for systemd and for a terminal.
#include <clocale>
#include <iostream>

#include "config/ConfigPath.h"
#include "service/PosixServiceOptions.h"
#include "service/PosixStopSignals.h"
#include "service/ServicePlace.h"
#include "service/ServiceRunner.h"
#include "service/SystemdNotify.h"

int main(int argc, char** argv) {
  using namespace qv::service;
  const PosixServiceOptions options = ParseServiceOptions(argc, argv);
  if (options.text) {
    (options.toStandardError ? std::cerr : std::cout) << *options.text;
    return options.exitStatus;
  }
  // Day names in the status lines follow the locale; figures are written with ".".
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  ServiceSetup setup;
  setup.configPath = options.configPath.value_or(UsualConfigPath(qv::SystemConfigEnvironment()));
  setup.log = &std::cerr;
  setup.ready = NotifyReady;
  setup.alive = NotifyAlive;
  if (const auto period = WatchdogPeriod()) setup.aliveEvery = *period;
  ServiceRunner runner(std::move(setup));
  // Before the runner's threads exist, so that they all leave the stop signals to it.
  const PosixStopSignals stopSignals([&runner] { runner.Stop(); });
  const int status = runner.Run();
  NotifyStopping();
  return status;
}
