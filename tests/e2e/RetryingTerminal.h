#pragma once
// The terminal of the replug run, played by the test on its end of the line: it sends numbered
// records one after another (length, checksum and data messages, as the KR418 does) and sends
// a record again when no "o" came within 300 ms. An "o" is taken as the answer to the copy
// last sent, whatever it really answered: the terminal cannot tell, which is why a reply the
// program gives out of step costs a record.
//
//   RetryingTerminal(line)   opens the line and starts sending on a thread of its own
//   Finish()                 stops after the record under way had its answer or its wait
//   SendOnce(record)         after Finish: sends `record` once, tallied nowhere, answer unread
//   Sends() / Answered()     after Finish: copies sent per record / records taken as stored
//   RecordLength()           every record has this many characters
//
// Thread: the sending thread owns the tallies until Finish has joined it.
#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class RetryingTerminal {
 public:
  static constexpr size_t RecordLength() { return 6; }

  explicit RetryingTerminal(const std::string& line);
  ~RetryingTerminal();
  RetryingTerminal(const RetryingTerminal&) = delete;
  RetryingTerminal& operator=(const RetryingTerminal&) = delete;

  void Finish();
  void SendOnce(const std::string& record);
  const std::map<std::string, int>& Sends() const { return sends_; }
  const std::vector<std::string>& Answered() const { return answered_; }

 private:
  void Run();
  void Send(const std::string& record);
  bool AnsweredO();

  int fd_;
  std::atomic<bool> stop_ = false;
  std::map<std::string, int> sends_;
  std::vector<std::string> answered_;
  std::thread thread_;  // last: starts once everything above is set
};

}  // namespace qv::test
