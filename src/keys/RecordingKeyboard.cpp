#include "keys/RecordingKeyboard.h"

#include <cctype>

#include "common/ErrorCodes.h"

namespace qv {

void RecordingKeyboard::KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  if (!failure.empty()) return;
  if (events.size() == eventsBeforeLoss) {
    failure = ErrorMessage(err::kKeyboardDisplayLost);
    lost = true;
    return;
  }
  events.push_back({vk, scan, flags});
}

uint32_t RecordingKeyboard::MapVirtualKey(uint32_t vk) { return (vk ^ 0x80u) & 0xFFu; }

int16_t RecordingKeyboard::VkKeyScan(char c) {
  for (const auto& [byte, result] : layout) {
    if (byte == c) return result;
  }
  const auto u = static_cast<unsigned char>(c);
  if (u >= 128 || unmapped.find(c) != std::string::npos) return -1;
  if (std::isupper(u)) return static_cast<int16_t>(0x100 | u);
  if (std::islower(u)) return static_cast<int16_t>(std::toupper(u));
  if (std::isdigit(u) || u == ' ' || u == kVkReturn) return static_cast<int16_t>(u);
  if (u >= 1 && u <= 26) return static_cast<int16_t>(0x200 | ('A' + u - 1));  // Ctrl+letter
  return static_cast<int16_t>(u);
}

}  // namespace qv
