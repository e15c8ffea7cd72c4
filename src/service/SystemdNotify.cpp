#include "service/SystemdNotify.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace qv::service {

// A failed notification changes nothing the service could act on: systemd's own time-outs
// then say what is wrong, in the journal.
void NotifyReady() { sd_notify(0, "READY=1"); }

void NotifyAlive() { sd_notify(0, "WATCHDOG=1"); }

void NotifyStopping() { sd_notify(0, "STOPPING=1"); }

std::optional<std::chrono::milliseconds> WatchdogPeriod() {
  uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) <= 0) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec)) / 2;
}

}  // namespace qv::service
