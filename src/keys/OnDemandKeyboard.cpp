#include "keys/OnDemandKeyboard.h"

#include <utility>

#include "common/ErrorCodes.h"

namespace qv {
namespace {

// Whether an open that failed with `code` may work later: the desktop could not be reached
// (an X server or compositor being restarted, a portal not yet there) or went away. What the
// user decided (a refused or unanswered approval, an ended session) and what the desktop lacks
// for good (no display at all, no XTest, no virtual keyboards) stay as they are: asking again
// would show the approval dialog for every record.
bool MayComeBack(int code) {
  switch (code) {
    case err::kKeyboardDisplayUnavailable:
    case err::kKeyboardWaylandUnavailable:
    case err::kKeyboardNoPortal:
    case err::kKeyboardDisplayLost:
    case err::kKeyboardWaylandLost:
    case err::kKeyboardPortalBusLost:
      return true;
    default:
      return false;
  }
}

}  // namespace

OnDemandKeyboard::OnDemandKeyboard(std::function<SystemKeyboard()> open) : open_(std::move(open)) {}

KeyboardApi* OnDemandKeyboard::Opened() const {
  if (!opened_) opened_ = open_();
  return opened_->api.get();
}

std::string OnDemandKeyboard::Ready() {
  if (opened_) {
    if (KeyboardApi* keyboard = opened_->api.get()) {
      std::string failure = keyboard->Ready();
      if (failure.empty() || !keyboard->Lost()) return failure;
    } else if (!MayComeBack(opened_->code)) {
      return opened_->error;
    }
    // The old keyboard goes first: its connection is dead, and it must not outlive the check.
    opened_.reset();
  }
  return Failure();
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

bool OnDemandKeyboard::Lost() const {
  const KeyboardApi* keyboard = Opened();
  return keyboard ? keyboard->Lost() : MayComeBack(opened_->code);
}

}  // namespace qv
