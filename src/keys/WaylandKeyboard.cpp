#include "keys/WaylandKeyboard.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "common/ErrorCodes.h"
#include "keys/VirtualKeymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace qv {
namespace {

constexpr uint32_t kKeymapFormatXkbV1 = 1;  // wl_keyboard.keymap_format.xkb_v1
constexpr auto kFirstKeyPause = std::chrono::milliseconds(200);
constexpr int kFlushWaitMs = 1000;  // a compositor that reads nothing for this long is stuck

struct Globals {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The keymap as a file the compositor maps.
int KeymapFile(const std::string& text) {
  const int fd = memfd_create("quorvane-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // The size sent includes the terminating NUL, which XKB's parser expects.
  if (write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A compositor that goes away (ended, restarted, or it dropped us) leaves the keyboard lost:
// every request fails from then on, and Failure() says so. Any error of the connection but a
// full socket (EAGAIN) counts, the EPIPE of a write to a compositor that is gone included.
class WaylandKeyboard final : public KeyboardApi {
 public:
  WaylandKeyboard(wl_display* display, std::string name, Globals globals,
                  zwp_virtual_keyboard_v1* keyboard)
      : display_(display), name_(std::move(name)), globals_(globals), keyboard_(keyboard) {}
  ~WaylandKeyboard() override {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    zwp_virtual_keyboard_manager_v1_destroy(globals_.manager);
    wl_seat_destroy(globals_.seat);
    if (!Lost()) wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  void KeyEvent(uint8_t vk, uint8_t /*scan*/, uint32_t flags) override {
    if (!keymap_.Handle(vk) || Lost()) return;
    const bool up = (flags & kKeyEventKeyUp) != 0;
    zwp_virtual_keyboard_v1_key(
        keyboard_, NowMs(), VirtualKeymap::EvdevCode(vk),
        up ? WL_KEYBOARD_KEY_STATE_RELEASED : WL_KEYBOARD_KEY_STATE_PRESSED);
    // The compositor takes a virtual keyboard's modifier state from the keyboard itself, not
    // from its keys: without this, Ctrl+A would arrive as "a".
    if (const uint32_t mask = VirtualKeymap::ModifierMask(vk)) {
      held_ = up ? held_ & ~mask : held_ | mask;
      zwp_virtual_keyboard_v1_modifiers(keyboard_, held_, 0, 0, 0);
    }
    // Each key-up waits until the compositor has handled the key. Sent at socket speed, a
    // burst outran the focused window: of 5000 characters typed into wev under sway, about
    // half never arrived (the compositor gives up on a client that falls that far behind).
    if (up) {
      RoundTrip();
    } else {
      Flush();
    }
  }
  uint32_t MapVirtualKey(uint32_t vk) override {
    return vk < 256 && keymap_.Handle(static_cast<uint8_t>(vk)) ? vk + 8 : 0;
  }
  int16_t VkKeyScan(char c) override { return keymap_.KeyFor(static_cast<uint8_t>(c)); }
  std::string_view Name() const override { return "Wayland (zwp_virtual_keyboard_v1)"; }
  std::string Failure() const override {
    return Lost() ? ErrorMessage(err::kKeyboardWaylandLost) + " (" + name_ + ")" : std::string();
  }
  // A round trip: a compositor that went away since the last record shows here.
  std::string Ready() override {
    if (!Lost()) RoundTrip();
    return Failure();
  }
  bool Lost() const override { return lost_ || wl_display_get_error(display_) != 0; }

  // 0 once the compositor has the keymap, else the error's code.
  int UploadKeymap() {
    const std::string text = keymap_.Text();
    const int fd = KeymapFile(text);
    if (fd < 0) return err::kKeyboardNoVirtualKeyboard;
    zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, fd,
                                   static_cast<uint32_t>(text.size() + 1));
    close(fd);
    RoundTrip();
    return Lost() ? err::kKeyboardWaylandUnavailable : 0;
  }

 private:
  void RoundTrip() {
    if (wl_display_roundtrip(display_) < 0) lost_ = true;
  }

  // Hands every queued request to the compositor. A burst fills the socket faster than the
  // compositor reads it; what a single flush leaves behind would only go with the next key.
  void Flush() {
    while (wl_display_flush(display_) < 0) {
      if (errno != EAGAIN) {
        lost_ = true;
        return;
      }
      pollfd out{wl_display_get_fd(display_), POLLOUT, 0};
      if (poll(&out, 1, kFlushWaitMs) <= 0) return;
    }
  }

  static uint32_t NowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

  wl_display* display_;
  std::string name_;  // $WAYLAND_DISPLAY, for the status log
  bool lost_ = false;
  Globals globals_;
  zwp_virtual_keyboard_v1* keyboard_;
  VirtualKeymap keymap_;
  uint32_t held_ = 0;  // modifier bits of the modifier keys held down
};

SystemKeyboard Unavailable(int code, const char* name) {
  return {nullptr, ErrorMessage(code) + " (" + name + ")", code};
}

}  // namespace

SystemKeyboard OpenWaylandKeyboard() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') {
    return {nullptr, ErrorMessage(err::kKeyboardNoWayland), err::kKeyboardNoWayland};
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return Unavailable(err::kKeyboardWaylandUnavailable, name);
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  // A compositor that goes away while it is being asked is one that could not be reached.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  if (!answered || !globals.seat || !globals.manager) {
    if (globals.seat) wl_seat_destroy(globals.seat);
    if (globals.manager) zwp_virtual_keyboard_manager_v1_destroy(globals.manager);
    wl_display_disconnect(display);
    return Unavailable(
        answered ? err::kKeyboardNoVirtualKeyboard : err::kKeyboardWaylandUnavailable, name);
  }
  auto keyboard = std::make_unique<WaylandKeyboard>(
      display, name, globals,
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat));
  if (const int code = keyboard->UploadKeymap(); code != 0) return Unavailable(code, name);
  std::this_thread::sleep_for(kFirstKeyPause);
  return {std::move(keyboard), {}};
}

}  // namespace qv
