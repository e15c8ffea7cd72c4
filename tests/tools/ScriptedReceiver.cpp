#include "ScriptedReceiver.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>

#include "lineio/FdWait.h"
#include "termsim/Messages.h"

namespace qv::test {

using namespace qvtools;

ScriptedReceiver::ScriptedReceiver(int fd, ReceiverPolicy policy, std::function<void(int)> onEot)
    : fd_(fd), policy_(policy), onEot_(std::move(onEot)), thread_([this] { Loop(); }) {}

ScriptedReceiver::~ScriptedReceiver() { Stop(); }

void ScriptedReceiver::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ScriptedReceiver::Accepted() {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::string ScriptedReceiver::BytesSeen() {
  std::lock_guard lock(mutex_);
  return seen_;
}

void ScriptedReceiver::Loop() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char buf[512];
    const ssize_t n = read(fd_, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
      {
        std::lock_guard lock(mutex_);
        seen_ += buf[i];
      }
      Handle(buf[i]);
    }
  }
}

void ScriptedReceiver::Reply(char c) {
  if (policy_ != ReceiverPolicy::Silent)
    WriteAll(fd_, std::string(1, c), Deadline::In(std::chrono::seconds(2)));
}

void ScriptedReceiver::Handle(char c) {
  if (!inMessage_ && (c == kEot || c == kEtx)) {
    Reply(kOutsideMessage);
    if (c == kEot && onEot_) onEot_(fd_);
    return;
  }
  switch (c) {
    case kStx:
      inMessage_ = true;
      buffer_.clear();
      break;
    case kEtx:
      inMessage_ = false;
      Process();
      break;
    case kEsc:
      inMessage_ = false;
      break;
    default:
      buffer_ += c;
  }
}

void ScriptedReceiver::Process() {
  if (auto at = buffer_.find("@1"); at != std::string::npos) {
    checksum_ = 0;
    declared_ = std::stoull(buffer_.substr(at + 2));
  }
  if (auto at = buffer_.find("@3"); at != std::string::npos) {
    checksum_ = std::stoull(buffer_.substr(at + 2));
  }
  const auto at = buffer_.find("@2");
  if (at == std::string::npos) return;
  const std::string data = buffer_.substr(at + 2);
  const bool ok = policy_ == ReceiverPolicy::AcceptAll ||
                  (data.size() == declared_ && (checksum_ == 0 || ByteSum(data) == checksum_));
  Reply(ok ? kAccepted : kRejected);
  if (ok) {
    std::lock_guard lock(mutex_);
    accepted_.push_back(data);
  }
}

}  // namespace qv::test
