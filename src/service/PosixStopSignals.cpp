#include "service/PosixStopSignals.h"

#include <pthread.h>
#include <signal.h>

namespace qv::service {

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

PosixStopSignals::PosixStopSignals(std::function<void()> onStop) {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  waiter_ = std::thread([this, set, onStop = std::move(onStop)] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) return;
      if (ending_) return;
      onStop();
    }
  });
}

PosixStopSignals::~PosixStopSignals() {
  ending_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);
  waiter_.join();
}

}  // namespace qv::service
