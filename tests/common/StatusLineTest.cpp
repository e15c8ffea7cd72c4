#include <gtest/gtest.h>

#include <clocale>
#include <regex>

#include "common/StatusLine.h"

namespace qv {
namespace {

TEST(StatusLine, PrefixIsDayNameDayAndTime) {
  std::setlocale(LC_TIME, "C");
  const auto prefix = StatusLinePrefix(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(prefix, std::regex(R"([A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d)")))
      << prefix;
}

// A name or message from outside must never break the line it is in, nor reach the terminal
// that shows the journal as a command.
TEST(StatusLine, ControlCharactersFromOutsideAreShownAsCodes) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"line feed", " File non inviato: a\nWed 16 01:00:00 Seriale Aperta Com1",
       " File non inviato: a{10}Wed 16 01:00:00 Seriale Aperta Com1"},
      {"carriage return", " In attesa di x\r Fine", " In attesa di x{13} Fine"},
      {"escape", " Errore (\x1B[2J\x1B]0;t\x07)", " Errore ({27}[2J{27}]0;t{7})"},
      {"tab and delete",
       " a\tb\x7F"
       "c",
       " a{9}b{127}c"},
      {"nul", std::string(" a\0b", 4), " a{0}b"},
      {"undefined cp1252 bytes", " \x81\x8D\x8F\x90\x9D", " {129}{141}{143}{144}{157}"},
      {"the program's own text", " Non \xE8 stato trovato nessun file {1} \x80 \x9B",
       " Non \xE8 stato trovato nessun file {1} \x80 \x9B"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusLineText(c.text), c.shown) << c.name;
}

TEST(StatusLine, AHugeTextShowsItsStartAndItsLength) {
  const std::string huge = " Valore checksum illeggibile (" + std::string(1 << 20, '7') + ")";
  const std::string shown = StatusLineText(huge);
  EXPECT_EQ(shown, huge.substr(0, kStatusTextShown) + " ... (1048607 caratteri)");
  // Codes count as what they show, so the cap holds whatever the text holds.
  EXPECT_LE(StatusLineText(std::string(1 << 20, '\n')).size(), kStatusTextShown + 64);
  EXPECT_EQ(StatusLineText(std::string(kStatusTextShown, 'x')), std::string(kStatusTextShown, 'x'));
}

}  // namespace
}  // namespace qv
