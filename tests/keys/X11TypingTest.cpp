// Typing into a real X client under Xvfb: what the client receives must be exactly what was
// typed, on the US layout and on layouts where many characters move to AltGr or dead keys.
// Needs DISPLAY (test.sh starts Xvfb); without it the test fails rather than skip.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "keys/Keystrokes.h"
#include "keys/SystemKeyboard.h"
#include "support/OffLayoutText.h"
#include "support/ToolProcess.h"
#include "support/X11Desktop.h"

extern char** environ;

namespace qv {
namespace {

using namespace std::chrono_literals;

bool RunSetxkbmap(const char* layout) {
  char program[] = "setxkbmap";
  std::string name = layout;
  char* argv[] = {program, name.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Switches the server's layout; true when it succeeded. A busy server may refuse
// setxkbmap's connection for a moment, so it gets a few tries.
bool SetLayout(const char* layout) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (RunSetxkbmap(layout)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Plain text, Enter, the accented letters and signs of the product's users (AltGr or Shift
// on some layouts), ASCII that sits on AltGr or dead keys elsewhere, characters no layout
// here has, Tab, and a control code (Ctrl+A).
const std::string kText =
    "Hello, World!\r"
    "\xE9\xFC\xDF\x80\xA7"
    "@{[]}\\|~^`'\"<>"
    "\xD1\xBF\x89\x9F\x88\xD1"
    "\t\x01"
    "end";

class X11TypingTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { desktop_.Open(); }
  void TearDown() override { EXPECT_TRUE(SetLayout("us")); }

  std::string TypeAndReceive(const std::string& text) {
    const size_t before = desktop_.Typed(0, 0ms).size();
    TypeText(*desktop_.Keyboard(), text);
    return desktop_.Typed(before + text.size(), 5s).substr(before);
  }

  test::X11Desktop desktop_;
};

// The keyboard is opened before the switch, so it must follow the layout while it runs.
TEST_P(X11TypingTest, ReceivedTextEqualsTypedTextAcrossLayoutSwitches) {
  ASSERT_TRUE(SetLayout(GetParam()));
  EXPECT_EQ(TypeAndReceive(kText), kText) << "layout " << GetParam();
  ASSERT_TRUE(SetLayout("us"));
  EXPECT_EQ(TypeAndReceive(kText), kText) << "back on us after " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11TypingTest, ::testing::Values("us", "de", "fr"),
                         [](const auto& info) { return std::string(info.param); });

// A reader in a process of its own, stopped and resumed in short cycles while the burst is
// typed, so that its events wait unread for up to 150 ms, then more, as in a busy application.
// It must still see each character as it was when typed.
class LaggingReaderTest : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { EXPECT_TRUE(SetLayout("us")); }
};

TEST_P(LaggingReaderTest, BurstOfCharactersOffTheLayoutArrivesExact) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server: run under Xvfb (test.sh)";
  ASSERT_TRUE(SetLayout(GetParam()));
  const std::string text = test::OffLayoutText(200);  // on us all, on de most, off the layout
  test::ToolProcess reader({QV_X_TEXT_READER, std::to_string(text.size()), "60000"});
  ASSERT_EQ(reader.ReadLine(10s), "ready") << reader.Errors();
  SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;

  std::atomic<bool> typing{true};
  // The reader lags as a slow application does: stopped for 150 ms, then running for 50 ms,
  // over and over while the keystrokes go out.
  std::thread lag([&] {
    while (typing) {
      reader.Signal(SIGSTOP);
      std::this_thread::sleep_for(150ms);
      reader.Signal(SIGCONT);
      std::this_thread::sleep_for(50ms);
    }
  });
  for (char c : text) EXPECT_TRUE(TypeText(*keyboard.api, std::string_view(&c, 1)));
  typing = false;
  lag.join();

  ASSERT_EQ(reader.Finish(60s), 0) << reader.Errors();
  const std::string& output = reader.Output();
  EXPECT_EQ(output.substr(output.find('\n') + 1), text) << "layout " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Layouts, LaggingReaderTest, ::testing::Values("us", "de"));

}  // namespace
}  // namespace qv
