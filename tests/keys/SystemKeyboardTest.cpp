// Opening the desktop keyboard where there is none must explain itself, never crash.
#include "keys/SystemKeyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qv {
namespace {

// Sets DISPLAY (or removes it) for one test and puts the old value back.
class DisplayVariable {
 public:
  explicit DisplayVariable(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) old_ = old;
    if (value != nullptr) {
      setenv("DISPLAY", value, 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  ~DisplayVariable() {
    if (old_) {
      setenv("DISPLAY", old_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(OpenSystemKeyboard, ReportsWhyThereIsNoKeyboard) {
  const struct {
    const char* display;
    std::string error;
  } cases[] = {
      {nullptr, "Tastiera non disponibile: nessun display X11 (DISPLAY non impostato)"},
      {"", "Tastiera non disponibile: nessun display X11 (DISPLAY non impostato)"},
      {":4711", "Tastiera non disponibile: impossibile aprire il display X11 :4711"},
  };
  for (const auto& c : cases) {
    DisplayVariable display(c.display);
    const SystemKeyboard keyboard = OpenSystemKeyboard();
    EXPECT_EQ(keyboard.api, nullptr);
    EXPECT_EQ(keyboard.error, c.error);
  }
}

}  // namespace
}  // namespace qv
