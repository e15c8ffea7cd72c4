#include "forward/Publisher.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

#include "common/ErrorCodes.h"
#include "forward/MosquittoClient.h"
#include "forward/Outbox.h"

namespace qv::forward {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr size_t kWindow = 100;     // records in flight at most
constexpr int kLoopMs = 50;         // how soon a new record leaves, at most
constexpr auto kConnackWait = 10s;  // for the broker's answer to CONNECT
constexpr auto kFirstRetry = 1s;
constexpr auto kLastRetry = 30s;
constexpr auto kHealthAtLeast = 60s;  // health is sent at least this often
constexpr auto kHealthAtMost = 1s;    // and changes no more often than this
constexpr auto kGoodbyeWait = 2s;     // for the "offline" message's PUBACK

std::string Line(int code, const std::string& detail) {
  return " " + ErrorMessage(code) + (detail.empty() ? "" : " (" + detail + ")");
}

}  // namespace

Publisher::Publisher(ForwardSettings settings, std::string password, Outbox& outbox,
                     PublisherFeed feed)
    : settings_(std::move(settings)),
      password_(std::move(password)),
      outbox_(outbox),
      feed_(std::move(feed)),
      thread_([this] { Run(); }) {}

Publisher::~Publisher() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool Publisher::Wait(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, time, [this] { return stopping_; });
  return !stopping_;
}

void Publisher::Run() {
  bool everConnected = false;
  auto retry = std::chrono::milliseconds(kFirstRetry);
  // Each wait is between half and all of the step: the PCs of a site that lost the broker
  // together do not all come back in the same instant.
  std::minstd_rand spread(static_cast<unsigned>(std::hash<std::string>{}(settings_.clientId)));
  while (Wait(0ms)) {
    if (Session(everConnected)) retry = kFirstRetry;
    const auto half = retry / 2;
    if (!Wait(half + std::chrono::milliseconds(spread() % (half.count() + 1)))) break;
    retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
  }
}

void Publisher::Fail(const std::string& line) {
  if (line == lastFailure_) return;
  lastFailure_ = line;
  feed_.report(line);
}

// One connection, from CONNECT to its end. True when the broker accepted it.
bool Publisher::Session(bool& everConnected) {
  std::optional<int> connack;
  bool gone = false;
  std::map<int, uint64_t> inflight;  // message id -> record seq
  ClientEvents events{[&](int rc) { connack = rc; }, [&](int) { gone = true; },
                      [&](int mid) {
                        if (const auto it = inflight.find(mid); it != inflight.end()) {
                          outbox_.Acknowledge(it->second);
                          inflight.erase(it);
                        }
                      }};
  std::optional<MosquittoClient> client;
  try {
    client.emplace(settings_, password_, LastWill{settings_.topic + "/status", feed_.health(false)},
                   std::move(events));
  } catch (const std::exception& e) {
    Fail(Line(err::kForwardUnreachable, e.what()));
    return false;
  }
  int rc = client->Connect();
  const auto deadline = Clock::now() + kConnackWait;
  while (rc == 0 && !connack && !gone && Clock::now() < deadline && Wait(0ms)) {
    rc = client->Loop(kLoopMs);
  }
  if (!connack || *connack != 0) {
    if (connack) {
      Fail(Line(err::kForwardRefused, "codice " + std::to_string(*connack) + ": " +
                                          MosquittoClient::ConnackText(*connack)));
    } else if (MosquittoClient::IsTlsFailure(rc)) {
      Fail(Line(err::kForwardTlsFailed, settings_.broker));
    } else if (Wait(0ms)) {
      Fail(Line(err::kForwardUnreachable,
                settings_.broker + (rc != 0 ? ": " + MosquittoClient::ResultText(rc) : "")));
    }
    return false;
  }
  lastFailure_.clear();
  feed_.report(Line(everConnected ? err::kForwardBack : err::kForwardConnected, settings_.broker));
  everConnected = true;

  uint64_t next = 0;  // the next record to hand over: from the oldest waiting one
  auto healthSent = Clock::time_point();
  bool healthDue = true;
  while (!gone && Wait(0ms)) {
    if (inflight.size() < kWindow) {
      for (const OutboxMessage& m : outbox_.Waiting(next, kWindow - inflight.size())) {
        int mid = 0;
        if (client->Publish(settings_.topic + "/records", m.text, false, mid) != 0) break;
        inflight[mid] = m.seq;
        next = m.seq + 1;
      }
    }
    healthDue = feed_.healthChanged() || healthDue;
    const auto now = Clock::now();
    if ((healthDue && now - healthSent >= kHealthAtMost) || now - healthSent >= kHealthAtLeast) {
      int mid = 0;
      if (client->Publish(settings_.topic + "/status", feed_.health(true), true, mid) == 0) {
        healthSent = now;
        healthDue = false;
      }
    }
    if (client->Loop(kLoopMs) != 0) gone = true;
  }
  if (gone) {
    feed_.report(Line(err::kForwardLost, settings_.broker));
    return true;
  }
  // Stopping: the PC says it goes offline on purpose, then leaves without the Last Will.
  int goodbye = 0;
  if (client->Publish(settings_.topic + "/status", feed_.health(false), true, goodbye) == 0) {
    inflight[goodbye] = 0;
    const auto until = Clock::now() + kGoodbyeWait;
    while (inflight.count(goodbye) != 0 && !gone && Clock::now() < until) {
      if (client->Loop(kLoopMs) != 0) break;
    }
  }
  client->Disconnect();
  return true;
}

}  // namespace qv::forward
