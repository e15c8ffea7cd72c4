#include "keys/OnDemandKeyboard.h"

#include <utility>

namespace qv {

OnDemandKeyboard::OnDemandKeyboard(std::function<SystemKeyboard()> open)
    : open_(std::move(open)) {}

KeyboardApi* OnDemandKeyboard::Opened() const {
  if (!opened_) opened_ = open_();
  return opened_->api.get();
}

void OnDemandKeyboard::KeyEvent(uint8_t vk, uint8_t scan, uint32_t flags) {
  if (KeyboardApi* keyboard = Opened()) keyboard->KeyEvent(vk, scan, flags);
}

uint32_t OnDemandKeyboard::MapVirtualKey(uint32_t vk) {
  KeyboardApi* keyboard = Opened();
  return keyboard ? keyboard->MapVirtualKey(vk) : 0;
}

int16_t OnDemandKeyboard::VkKeyScan(char c) {
  KeyboardApi* keyboard = Opened();
  return keyboard ? keyboard->VkKeyScan(c) : -1;
}

std::string_view OnDemandKeyboard::Name() const {
  const KeyboardApi* keyboard = Opened();
  return keyboard ? keyboard->Name() : std::string_view();
}

bool OnDemandKeyboard::TypesByCode() const {
  const KeyboardApi* keyboard = Opened();
  return keyboard && keyboard->TypesByCode();
}

std::string OnDemandKeyboard::Failure() const {
  const KeyboardApi* keyboard = Opened();
  return keyboard ? keyboard->Failure() : opened_->error;
}

}  // namespace qv
