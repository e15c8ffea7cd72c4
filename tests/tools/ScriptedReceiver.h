#pragma once
// A small stand-in for the program's receiving side, run on a thread over one line end, so the
// terminal simulator can be checked without the program.
//
//   ScriptedReceiver(fd, policy, onEot)  starts the thread; onEot runs on it after the "?"
//                                        reply to an EOT outside a message
//   Stop()                               ends the thread (also done by the destructor)
//   Accepted()                           the data fields it accepted, in order
//   BytesSeen()                          every byte it read
//
// Honest follows the receiver's rules: "o" when the data length equals the last length field
// and, with a non-zero checksum field since it, the byte sum matches; else "k"; "?" for ETX or
// EOT outside a message. AcceptAll answers every data field "o"; Silent never answers.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

enum class ReceiverPolicy { Honest, AcceptAll, Silent };

class ScriptedReceiver {
 public:
  ScriptedReceiver(int fd, ReceiverPolicy policy, std::function<void(int fd)> onEot = {});
  ~ScriptedReceiver();
  void Stop();
  std::vector<std::string> Accepted();
  std::string BytesSeen();

 private:
  void Loop();
  void Handle(char c);
  void Process();
  void Reply(char c);

  int fd_;
  ReceiverPolicy policy_;
  std::function<void(int)> onEot_;
  std::atomic<bool> stop_{false};
  bool inMessage_ = false;
  std::string buffer_;
  unsigned long long declared_ = 0;
  unsigned long long checksum_ = 0;
  std::mutex mutex_;  // guards accepted_ and seen_, read by the test thread
  std::vector<std::string> accepted_;
  std::string seen_;
  std::thread thread_;
};

}  // namespace qv::test
