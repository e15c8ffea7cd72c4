#include "forward/Forwarder.h"

#include <ctime>
#include <utility>

#include "common/BuildInfo.h"
#include "common/ErrorCodes.h"
#include "common/OsFiles.h"
#include "common/UiLoop.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "config/IniFile.h"
#include "forward/HostName.h"
#include "forward/SecretFile.h"

namespace qv::forward {
namespace {

// The configuration file's name, and the outbox beside it: "quorvane.INI", "quorvane.outbox".
std::string WithoutExtension(const std::string& path) {
  const size_t sep = os::LastSeparator(path);
  const size_t dot = path.rfind('.');
  const bool hasDot = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return hasDot ? path.substr(0, dot) : path;
}

std::string NameOf(const std::string& path) {
  const std::string stem = WithoutExtension(path);
  const size_t sep = os::LastSeparator(stem);
  return sep == std::string::npos ? stem : stem.substr(sep + 1);
}

}  // namespace

std::unique_ptr<Forwarder> Forwarder::Start(const std::string& configPath,
                                            const AppSettings& settings, UiServices& ui,
                                            UiLoop& loop) {
  ForwardNames names{HostName(), NameOf(configPath)};
  std::optional<ForwardSettings> forward;
  try {
    forward = ReadForwardSettings(IniFile(configPath), names);
  } catch (const ForwardConfigError& e) {
    ui.LogStatus(std::string(" ") + e.what());
    return nullptr;
  }
  if (!forward) return nullptr;
  std::string password;
  if (!forward->passwordFile.empty()) {
    if (const int code = ReadSecretFile(forward->passwordFile, password); code != 0) {
      ui.LogStatus(" " + ErrorMessage(code) + " (" + forward->passwordFile + ")");
      return nullptr;
    }
  }
  const std::string outboxPath = WithoutExtension(configPath) + ".outbox";
  std::unique_ptr<Outbox> outbox;
  if (const int code = Outbox::Open(outboxPath, forward->outboxLimit, outbox); code != 0) {
    ui.LogStatus(" " + ErrorMessage(err::kForwardOutboxUnusable) + " (" + outboxPath + ": " +
                 ErrorMessage(code) + ")");
    return nullptr;
  }
  std::unique_ptr<Forwarder> forwarder(new Forwarder(settings, ui, names, std::move(outbox)));
  ui.LogStatus(" " + ErrorMessage(err::kForwardStarted) + " (" + forward->broker + ", " +
               forward->topic + ")");
  Forwarder* self = forwarder.get();
  forwarder->publisher_ = std::make_unique<Publisher>(
      *forward, std::move(password), *forwarder->outbox_,
      PublisherFeed{[self](bool online) { return self->Health(online); },
                    [self] {
                      const std::lock_guard lock(self->mutex_);
                      return std::exchange(self->changed_, false);
                    },
                    [&ui, &loop](const std::string& line) {
                      loop.Post([&ui, line] { ui.LogStatus(line); });
                    }});
  return forwarder;
}

Forwarder::Forwarder(const AppSettings& settings, UiServices& ui, ForwardNames names,
                     std::unique_ptr<Outbox> outbox)
    : settings_(settings), ui_(ui), names_(std::move(names)), outbox_(std::move(outbox)) {
  health_.version = build::kFileVersion;
  health_.host = names_.hostName;
  health_.ini = names_.iniName;
}

Forwarder::~Forwarder() = default;

void Forwarder::Kept(std::string_view bytes) {
  const std::string time = IsoLocalTime(std::time(nullptr));
  RecordFields fields{names_.hostName, names_.iniName,    settings_.Porta, 0, time,
                      settings_.Modo,  std::string(bytes)};
  const Outbox::AddResult added = outbox_->Add([&](uint64_t seq) {
    fields.seq = seq;
    return RecordJson(fields);
  });
  switch (added.added) {
    case Outbox::Added::kKept:
      if (full_) ui_.LogStatus(" " + ErrorMessage(err::kForwardOutboxRoom));
      full_ = false;
      break;
    case Outbox::Added::kFull:
      if (!full_) ui_.LogStatus(" " + ErrorMessage(err::kForwardOutboxFull));
      full_ = true;
      break;
    case Outbox::Added::kFailed:
      ui_.LogStatus(" " + ErrorMessage(err::kForwardOutboxWrite) + ": " + ErrorMessage(added.code));
      break;
  }
  const std::lock_guard lock(mutex_);
  ++health_.stored;
  health_.lastRecord = time;
  changed_ = true;
}

void Forwarder::Refused() {
  const std::lock_guard lock(mutex_);
  ++health_.refused;
  changed_ = true;
}

void Forwarder::PortChanged(bool open) {
  const std::lock_guard lock(mutex_);
  if (health_.portOpen != open) changed_ = true;
  health_.portOpen = open;
}

std::string Forwarder::Health(bool online) {
  HealthFields health;
  {
    const std::lock_guard lock(mutex_);
    health = health_;
  }
  health.online = online;
  health.unsent = outbox_->Unsent();
  return HealthJson(health);
}

}  // namespace qv::forward
