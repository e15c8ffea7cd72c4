#pragma once
// The thread that empties the outbox into the broker: connects, sends the waiting records in
// order with QoS 1, marks each done on its PUBACK, keeps the retained health message fresh, and
// after a loss connects again (waits doubling from 1 s to 30 s, each cut short at random by up to
// half, so that many PCs do not return in step). The serial line never waits
// for it: it only reads the outbox, which the UI thread appends to.
//
//   Publisher(settings, password, outbox, feed)   starts the thread
//   ~Publisher()                                  publishes "offline", disconnects cleanly and
//                                                 joins the thread
//
// PublisherFeed: health(online) gives the health message; healthChanged() says (and clears)
// whether it changed since the last call; report(line) takes a status line, from this thread.
// Records go to <topic>/records, health to <topic>/status (retained); the Last Will is the
// health message with online false. At most kWindow records are in flight; a connection lost
// sends every unacknowledged record again, in order, on the next one.
// Health goes out on every change (at most once a second) and at least once a minute.
// Status lines: connected, lost, back, refused (with the broker's code), unreachable, TLS
// failure; a failure that repeats is reported once, until a connection works.
// Thread: constructed and destroyed on one thread; its own thread does the rest.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "forward/ForwardSettings.h"

namespace qv::forward {

class Outbox;

struct PublisherFeed {
  std::function<std::string(bool online)> health;
  std::function<bool()> healthChanged;
  std::function<void(const std::string&)> report;
};

class Publisher {
 public:
  Publisher(ForwardSettings settings, std::string password, Outbox& outbox, PublisherFeed feed);
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

 private:
  void Run();
  bool Session(bool& everConnected);  // true when the connection worked
  void Fail(const std::string& line);
  bool Wait(std::chrono::milliseconds time);  // false once stopping

  const ForwardSettings settings_;
  const std::string password_;
  Outbox& outbox_;
  const PublisherFeed feed_;
  std::string lastFailure_;  // publisher thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  std::thread thread_;     // last: starts once everything above is ready
};

}  // namespace qv::forward
