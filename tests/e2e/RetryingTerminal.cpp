#include "RetryingTerminal.h"

#include <unistd.h>

#include <cstdio>

#include "lineio/FdWait.h"
#include "support/LineEnds.h"

namespace qv::test {

namespace {

using namespace std::chrono_literals;

// The terminal's patience for an answer before it sends the record again.
constexpr auto kRetryAfter = 300ms;

std::string Framed(const std::string& content) { return "\x02" + content + "\x03"; }

std::string RecordName(size_t n) {
  char name[RetryingTerminal::RecordLength() + 1];
  std::snprintf(name, sizeof name, "R%05zu", n % 100000);
  return name;
}

}  // namespace

RetryingTerminal::RetryingTerminal(const std::string& line)
    : fd_(OpenEnd(line)), thread_([this] { Run(); }) {}

RetryingTerminal::~RetryingTerminal() {
  Finish();
  close(fd_);
}

void RetryingTerminal::Finish() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void RetryingTerminal::Run() {
  for (size_t n = 1; !stop_; ++n) {
    const std::string record = RecordName(n);
    do {
      Send(record);
      if (AnsweredO()) {
        answered_.push_back(record);
        break;
      }
    } while (!stop_);
  }
}

void RetryingTerminal::Send(const std::string& record) {
  ++sends_[record];
  SendOnce(record);
}

void RetryingTerminal::SendOnce(const std::string& record) {
  unsigned sum = 0;
  for (unsigned char c : record) sum += c;
  qvtools::WriteAll(fd_,
                    Framed("@1" + std::to_string(record.size())) +
                        Framed("@3" + std::to_string(sum)) + Framed("@2" + record),
                    qvtools::Deadline::In(5s));
}

// "o" within the patience; "k" (refused) ends the wait at once, "?" does not answer a record.
bool RetryingTerminal::AnsweredO() {
  const auto deadline = qvtools::Deadline::In(kRetryAfter);
  while (const auto reply = qvtools::ReadByte(fd_, deadline)) {
    if (*reply == 'o') return true;
    if (*reply == 'k') return false;
  }
  return false;
}

}  // namespace qv::test
