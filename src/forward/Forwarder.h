#pragma once
// Forwarding records to an MQTT broker, for one configuration file: the "[Forwarding]"
// section read, the outbox beside the configuration file opened, the publisher thread started.
// It is the line's RecordSink: each record kept goes into the outbox (flushed) before Kept()
// returns, then to the broker from the publisher's thread.
//
//   Forwarder::Start(configPath, settings, ui, loop)
//                         null when the file has no "[Forwarding]" section, or when it cannot
//                         start (a status line says why: a bad key, a password file others may
//                         read, an outbox that cannot be opened); else the running forwarder,
//                         with a status line saying so
//   Kept / Refused / PortChanged   RecordSink
//
// A record that cannot go into the outbox is still in the data file, and its "o" is still
// true: a status line says it is not forwarded. The outbox is bounded (OutboxLimit): while
// full, new records are not forwarded (the oldest are kept), and one status line says so, and
// another when there is room again.
// Status lines reach the UI thread through the UiLoop, from the publisher's thread.
// Thread: UI thread, except what Publisher.h says of its own thread.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "forward/ForwardSettings.h"
#include "forward/Outbox.h"
#include "forward/Publisher.h"
#include "forward/RecordJson.h"
#include "link/RecordSink.h"

namespace qv {
struct AppSettings;
class UiServices;
class UiLoop;
}  // namespace qv

namespace qv::forward {

class Forwarder final : public RecordSink {
 public:
  static std::unique_ptr<Forwarder> Start(const std::string& configPath,
                                          const AppSettings& settings, UiServices& ui,
                                          UiLoop& loop);
  ~Forwarder() override;

  void Kept(std::string_view bytes) override;
  void Refused() override;
  void PortChanged(bool open) override;

 private:
  Forwarder(const AppSettings& settings, UiServices& ui, ForwardNames names,
            std::unique_ptr<Outbox> outbox);
  std::string Health(bool online);

  const AppSettings& settings_;
  UiServices& ui_;
  const ForwardNames names_;
  std::unique_ptr<Outbox> outbox_;
  bool full_ = false;  // UI thread: the outbox was found full, and no room since
  std::mutex mutex_;
  // Under mutex_ (the UI thread writes, the publisher reads):
  HealthFields health_;
  bool changed_ = true;
  std::unique_ptr<Publisher> publisher_;  // last: its thread reads the members above
};

}  // namespace qv::forward
