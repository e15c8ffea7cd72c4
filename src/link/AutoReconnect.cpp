#include "link/AutoReconnect.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "common/Clock.h"
#include "common/Cp1252.h"
#include "common/UiLoop.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "link/DeviceWatch.h"
#include "link/port/ComPort.h"

namespace qv {
namespace {

using std::chrono::milliseconds;

// udev sets a new device's owner and mode just after the node appears.
constexpr milliseconds kSettle{1000};
constexpr milliseconds kFirstRetry{1000};
constexpr milliseconds kLongestRetry{5000};

}  // namespace

AutoReconnect::AutoReconnect(ComPort& port, const AppSettings& settings, UiServices& ui,
                             UiLoop& loop, const Clock& clock, std::function<void()> reopen)
    : port_(port),
      settings_(settings),
      ui_(ui),
      loop_(loop),
      clock_(clock),
      reopen_(std::move(reopen)) {}

AutoReconnect::~AutoReconnect() { Stop(); }

std::string AutoReconnect::PortName() const { return "Com" + std::to_string(settings_.Porta); }

void AutoReconnect::Watch() {
  if (watch_) return;
  const std::string path = port_.DevicePath();
  ui_.LogStatus(" In attesa di " + PortName() + " (" + Utf8ToCp1252(path) +
                "): si riapre da sola quando torna");
  lostAtMs_ = clock_.NowMs();
  backoff_ = milliseconds(0);
  lastFailure_.clear();
  waitToken_ = std::make_shared<char>();
  watch_ =
      std::make_unique<DeviceWatch>(path, kSettle, [this, token = std::weak_ptr<char>(waitToken_)] {
        loop_.Post([this, token] {
          if (token.lock()) OnDeviceReady();
        });
      });
}

void AutoReconnect::WatchIfMissing() {
  std::error_code ec;
  if (!std::filesystem::exists(port_.DevicePath(), ec)) {
    Watch();
    return;
  }
  // A device that is there but refused (held, no permission, settings it cannot take) sends
  // no event when that changes: nothing here will open it, and the user must know.
  ui_.LogStatus(" Seriale " + PortName() + " non aperta: usare Connetti per riaprirla");
}

void AutoReconnect::Stop() {
  watch_.reset();
  waitToken_.reset();
}

void AutoReconnect::OnDeviceReady() {
  try {
    reopen_();
  } catch (const std::exception& e) {
    backoff_ = backoff_.count() == 0 ? kFirstRetry : std::min(backoff_ * 2, kLongestRetry);
    // One line per reason, not per attempt: a machine left for days would fill the log.
    if (lastFailure_ != e.what()) {
      lastFailure_ = e.what();
      ui_.LogStatus(" Riapertura " + PortName() + " non riuscita (" + lastFailure_ +
                    "): nuovi tentativi fino a ogni " +
                    std::to_string(kLongestRetry.count() / 1000) + " s");
    }
    watch_->RetryIn(backoff_);
    return;
  }
  const int64_t awayS = (clock_.NowMs() - lostAtMs_ + 500) / 1000;
  Stop();
  ui_.LogStatus(" Seriale " + PortName() + " ricollegata dopo " + std::to_string(awayS) + " s");
}

}  // namespace qv
