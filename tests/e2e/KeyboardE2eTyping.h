#pragma once
// What the program types must reach the window with the focus, decorated or substituted as
// configured, characters off the common layouts included, and the status log names the way it
// typed. One suite for every desktop, instantiated by each desktop's suite with a type that
// offers Open(), Typed(count, timeout), Reported(bytes) and kInterface, as the desktops of
// tests/keys/RecordDeliveryTyping.h do (the program's own keyboard is not used here).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/AppRun.h"
#include "support/DesktopTest.h"

namespace qv::test {

template <class Desktop>
using KeyboardE2eTyping = DesktopTest<Desktop>;

TYPED_TEST_SUITE_P(KeyboardE2eTyping);

TYPED_TEST_P(KeyboardE2eTyping, TypedTextArrivesInTheFocusedWindow) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    const char* mode;
    std::map<std::string, int> codes;
    std::vector<std::string> steps;
    std::string typed;
  } cases[] = {
      // Every slot in use but Preamble2: the order is 1, 2, 3 on each side and an unset
      // slot adds nothing.
      {"reader strings with preamble, postamble and Enter",
       "VO61/VU51",
       {{"Preamble1", '['},
        {"Preamble3", '<'},
        {"Postamble1", '>'},
        {"Postamble2", ']'},
        {"Postamble3", 13}},
       {"--reader", "ABC123", "--reader", "hello world", "--reader", R"(\xD1\xBF\x80@{})"},
       "[<ABC123>]\r[<hello world>]\r[<\xD1\xBF\x80@{}>]\r"},
      {"terminal records typed after substitution, characters off the layouts",
       "EMULAZIONE TASTIERA",
       {{"Character1", ';'}, {"Substitute1", ','}},
       {"--record", R"(art;12\r)", "--record", "x;y", "--record", R"(\x89\x9F\xA7;\xE9\r)",
        "--bad-checksum", "never typed"},
       "art,12\rx,y\x89\x9F\xA7,\xE9\r"},
  };
  std::string all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig config;
    config.mode = c.mode;
    config.codes = c.codes;
    AppRun app(config);
    const auto run = app.Terminal(c.steps);
    EXPECT_EQ(run.exit, 0) << run.err << run.out;
    all += c.typed;
    const std::string expected = TypeParam::Reported(all);
    EXPECT_EQ(this->desktop_.Typed(all.size(), 10s), expected);
    // Nothing more may follow, such as the rejected record.
    EXPECT_EQ(this->desktop_.Typed(all.size() + 1, 500ms), expected);
    app.Stop();
    EXPECT_NE(app.StatusLog().find(std::string(" Digitazione tramite ") + TypeParam::kInterface),
              std::string::npos)
        << app.StatusLog();
  }
}

REGISTER_TYPED_TEST_SUITE_P(KeyboardE2eTyping, TypedTextArrivesInTheFocusedWindow);

}  // namespace qv::test
