#include "DesktopCrash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "common/Cp1252.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The rest of the status line that holds `start`, after it; empty when there is none.
std::string LineAfter(const std::string& log, const std::string& start) {
  const size_t at = log.find(start);
  if (at == std::string::npos) return {};
  const size_t from = at + start.size();
  return log.substr(from, log.find('\n', from) - from);
}

}  // namespace

void CrashWhileTypingAndComeBack(CrashingDesktop& desktop, const CrashTexts& texts) {
  AppConfig config;
  config.mode = "EMULAZIONE TASTIERA";
  config.intercar = 100;  // the record below takes two seconds to type
  AppRun app(config);
  const std::string record = "abcdefghijklmnopqrst";
  // The first record is answered before it is typed, so the terminal sends the next ones
  // while it is being typed; they wait on the line until the typing stops.
  TerminalResult during;
  std::thread terminal([&] {
    during = app.Terminal({"--record", record, "--record", "gone1", "--record", "gone2"});
  });
  const std::string begun = desktop.Typed(3, 10s);
  desktop.Crash();
  const bool cut = app.AwaitStatus(" Record interrotto dopo ", 1, 10s);
  terminal.join();
  EXPECT_TRUE(cut) << "no line for the record cut short";
  EXPECT_GE(begun.size(), 3u) << begun;
  EXPECT_EQ(during.exit, 1) << during.out << during.err;
  EXPECT_NE(during.out.find(R"(replies: "o" 1, "k" 2)"), std::string::npos) << during.out;

  std::string reason;
  ASSERT_TRUE(desktop.Restart(reason)) << reason;
  const TerminalResult after = app.Terminal({"--record", "back"});
  EXPECT_EQ(after.exit, 0) << after.out << after.err;
  EXPECT_EQ(desktop.Typed(4, 10s), "back");
  app.Stop();

  const std::string& log = app.StatusLog();
  size_t typed = 0;
  char rest[512] = {};
  const std::string line = LineAfter(log, " Record interrotto dopo ");
  ASSERT_EQ(std::sscanf(line.c_str(), "%zu%511[^\n]", &typed, rest), 2) << log;
  EXPECT_GE(typed, begun.size());
  EXPECT_LT(typed, record.size());
  EXPECT_EQ(std::string(rest),
            Cp1252ToUtf8(" di 20 caratteri (\"" + record + "\"): " + texts.lost));
  EXPECT_EQ(Count(log, Cp1252ToUtf8(" Dati non digitati: " + texts.unreachable)), 2u) << log;
  EXPECT_EQ(Count(log, " Tastiera di nuovo disponibile: digitazione tramite " + texts.interface),
            1u)
      << log;
}

}  // namespace qv::test
