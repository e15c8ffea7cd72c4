// Typing throughput on Wayland: the same mixed text as the X11 benchmark, typed one character
// at a time with no pause through the virtual keyboard, into wev under a headless sway of its
// own. Prints characters per second and how many characters were lost or arrived out of
// order; exits 1 when any was, 2 when sway or wev cannot run.
//
//   keys_wayland_typing_bench [count]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TypingMix.h"
#include "common/Cp1252.h"
#include "keys/Keystrokes.h"
#include "keys/WaylandKeyboard.h"
#include "support/HeadlessSway.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  std::string reason;
  auto sway = qv::test::HeadlessSway::Start(reason);
  if (!sway) {
    std::fprintf(stderr, "no compositor: %s\n", reason.c_str());
    return 2;
  }
  // One virtual keyboard before wev's window, as the typing tests hold one.
  const qv::SystemKeyboard held = qv::OpenWaylandKeyboard();
  if (!held.api || !sway->StartWev(reason)) {
    std::fprintf(stderr, "%s%s\n", held.error.c_str(), reason.c_str());
    return 2;
  }
  const qv::SystemKeyboard keyboard = qv::OpenWaylandKeyboard();
  if (!keyboard.api) {
    std::fprintf(stderr, "%s\n", keyboard.error.c_str());
    return 2;
  }
  const std::string text = qv::bench::MixedText(count);

  const auto start = Clock::now();
  for (char c : text) qv::TypeText(*keyboard.api, std::string_view(&c, 1));
  const auto queued = Clock::now();
  const std::string received =
      qv::Utf8ToCp1252(sway->Typed(text.size(), std::chrono::seconds(120)));
  const auto delivered = Clock::now();

  return qv::bench::ReportTyping(text, received,
                                 std::chrono::duration<double>(queued - start).count(),
                                 std::chrono::duration<double>(delivered - start).count());
}
