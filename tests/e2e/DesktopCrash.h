#pragma once
// The desktop crashing while the program types a record, and coming back: what the terminal
// and the status log must show, whichever desktop it is (an X server, a Wayland compositor).
//
//   CrashingDesktop          what a test's desktop offers: the text its test window received,
//                            a crash, and a restart that leaves a focused test window again
//   CrashTexts               the status texts of that desktop's keyboard (Windows-1252)
//   CrashWhileTypingAndComeBack(desktop, texts)
//                            runs the program in keyboard mode at a 100 ms character pause
//                            against the desktop the environment names: the terminal sends a
//                            20-character record and two more; the desktop crashes once 3
//                            characters have arrived. The first record has its "o" and one
//                            line saying how far it got; the two others get "k" and the
//                            reason. After the restart the next record is typed, and the
//                            status log says typing works again.
#include <chrono>
#include <string>

#include "support/AppRun.h"

namespace qv::test {

class CrashingDesktop {
 public:
  virtual ~CrashingDesktop() = default;
  // The text typed into the test window since it appeared, once `count` characters came or
  // the time-out passed.
  virtual std::string Typed(size_t count, std::chrono::milliseconds timeout) = 0;
  virtual void Crash() = 0;
  virtual bool Restart(std::string& reason) = 0;
};

struct CrashTexts {
  std::string lost;         // the keyboard's failure once its desktop went away
  std::string unreachable;  // why no keyboard can be opened while the desktop is gone
  std::string interface;    // the keyboard's Name()
};

void CrashWhileTypingAndComeBack(CrashingDesktop& desktop, const CrashTexts& texts);

}  // namespace qv::test
