#pragma once
// The service manager's notifications (systemd's sd_notify), for a unit of Type=notify.
//
//   NotifyReady()       READY=1: the line is up (the port is open or being waited for)
//   NotifyAlive()       WATCHDOG=1: the line's loop still turns
//   NotifyStopping()    STOPPING=1: the port is being closed
//   WatchdogPeriod()    how often to call NotifyAlive: half the unit's WatchdogSec=, or
//                       nullopt without a watchdog
//
// Each call does nothing outside systemd (no NOTIFY_SOCKET). Thread: any.
#include <chrono>
#include <optional>

namespace qv::service {

void NotifyReady();
void NotifyAlive();
void NotifyStopping();
std::optional<std::chrono::milliseconds> WatchdogPeriod();

}  // namespace qv::service
