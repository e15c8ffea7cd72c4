#pragma once
// A KeyboardApi that records every event, for tests and for runs without a keyboard.
// Its layout is a US one: letters and digits on their keys, upper case with Shift, CR on
// Return; VkKeyScan of any byte in `unmapped` (and of every byte above 127) is -1.
// Scan codes are vk XOR 0x80, so a test can tell
// they were looked up.
// It can play a keyboard that does not work (`failure` set: it records nothing and Failure()
// says so) or one whose desktop goes away while it types (after `eventsBeforeLoss` events it
// records nothing more, Failure() gives the X11 loss text and Lost() is true).
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "keys/KeyboardApi.h"

namespace qv {

struct RecordedKey {
  uint8_t vk;
  uint8_t scan;
  uint32_t flags;
  bool operator==(const RecordedKey&) const = default;
};

class RecordingKeyboard final : public KeyboardApi {
 public:
  void KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) override;
  uint32_t MapVirtualKey(uint32_t vk) override;
  int16_t VkKeyScan(char c) override;
  bool TypesByCode() const override { return byCode; }
  std::string Failure() const override { return failure; }
  bool Lost() const override { return lost; }

  std::vector<RecordedKey> events;
  std::string failure;
  bool lost = false;
  size_t eventsBeforeLoss = std::numeric_limits<size_t>::max();
  std::string unmapped;  // bytes the layout cannot produce
  bool byCode = true;    // false: like X, no Alt + keypad entry for them
  // Extra layout entries: byte -> VkKeyScan result, consulted first.
  std::vector<std::pair<char, int16_t>> layout;
};

}  // namespace qv
