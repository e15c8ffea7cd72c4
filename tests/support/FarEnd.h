#pragma once
// The terminal's end of a pseudo-terminal: the port under test opens SlavePath(), the test
// writes what the terminal sends and reads what it gets back.
//
//   FarEnd()                 a raw pty pair; the master is non-blocking
//   SlavePath()              the device the port opens
//   Send(bytes)              writes every byte to the line
//   SendSome(bytes)          writes what the line takes at once; returns how many bytes (on
//                            Windows the far COM port writes whole: all of them)
//   Received()               everything that arrived from the port so far (accumulated)
//   AwaitReceived(n, ms)     waits (poll) until n characters in all arrived or `ms` passed
//   HangUp()                 closes the terminal's end, as an unplugged cable does
#include <string>
#include <string_view>

namespace qv::test {

class FarEnd {
 public:
  FarEnd();
  ~FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  void Send(std::string_view bytes) const;
  size_t SendSome(std::string_view bytes) const;
  const std::string& Received();
  bool AwaitReceived(size_t count, int timeoutMs);
  void HangUp();

 private:
  int master_ = -1;
  std::string slavePath_;
  std::string received_;
};

}  // namespace qv::test
