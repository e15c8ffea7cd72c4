// Typing through the desktop portal (GNOME, KDE), against a stand-in portal on a session bus
// of the test's own: the session set-up, the approval kept as a restore token and handed back
// on the next start, the keys as keysyms, and every way the portal can say no.
#include "keys/PortalKeyboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "StandInPortal.h"
#include "common/ErrorCodes.h"
#include "config/AppSettings.h"
#include "keys/CharKeysym.h"
#include "keys/Keystrokes.h"
#include "keys/OnDemandKeyboard.h"
#include "link/RecordDelivery.h"
#include "support/OffLayoutText.h"
#include "support/RecordingUi.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::pair<uint32_t, bool>>;

constexpr const char* kPortalName = "portale XDG (org.freedesktop.portal.RemoteDesktop)";

std::vector<std::string> Methods(const std::vector<test::PortalCall>& calls) {
  std::vector<std::string> methods;
  for (const auto& call : calls) methods.push_back(call.method);
  return methods;
}

const test::PortalCall& CallOf(const std::vector<test::PortalCall>& calls, const char* method) {
  for (const auto& call : calls) {
    if (call.method == method) return call;
  }
  throw std::runtime_error(std::string("no call of ") + method);
}

const PortalDict& OptionsOf(const test::PortalCall& call) {
  return std::get<PortalDict>(call.args.back());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class PortalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    bus_ = test::PrivateSessionBus::Start(reason);
    if (!bus_) GTEST_SKIP() << reason;
  }

  PortalKeyboardOptions Options(std::chrono::milliseconds wait = 5s) const {
    return {TokenPath(), wait};
  }
  std::string TokenPath() const { return dir_.File("state/quorvane/portal-restore-token"); }

  test::TempDir dir_;
  std::unique_ptr<test::PrivateSessionBus> bus_;
};

TEST_F(PortalKeyboardTest, FirstStartOpensAKeyboardSessionAndKeepsTheApproval) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  {
    const SystemKeyboard opened = OpenPortalKeyboard(Options());
    ASSERT_NE(opened.api, nullptr) << opened.error;
    EXPECT_EQ(opened.api->Name(), kPortalName);
  }
  const auto calls = portal.Calls();
  // The session is closed when the keyboard goes.
  EXPECT_EQ(Methods(calls), (std::vector<std::string>{"GetAll", "CreateSession", "SelectDevices",
                                                      "Start", "Close"}));
  const PortalDict& devices = OptionsOf(CallOf(calls, "SelectDevices"));
  EXPECT_EQ(DictNumber(devices, "types"), 1u) << "the keyboard alone";
  EXPECT_EQ(DictNumber(devices, "persist_mode"), 2u) << "kept until the user revokes it";
  EXPECT_FALSE(DictString(devices, "restore_token")) << "no token on a first start";
  // Both steps name the session the portal created.
  const auto session = std::get<ObjectPath>(CallOf(calls, "SelectDevices").args[0]);
  EXPECT_TRUE(session.path.starts_with("/org/freedesktop/portal/desktop/session/"));
  EXPECT_EQ(std::get<ObjectPath>(CallOf(calls, "Start").args[0]), session);

  EXPECT_EQ(test::ReadFileBytes(TokenPath()), "token-1\n");
  EXPECT_EQ(ModeOf(TokenPath()), 0600u) << "the token is the user's alone";
  EXPECT_EQ(ModeOf(dir_.File("state/quorvane")), 0700u);
}

// The approval is asked once: each start hands back the token the last one received, and
// keeps the new one (a token serves once).
TEST_F(PortalKeyboardTest, NextStartHandsBackTheKeptToken) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  for (const char* handedBack : {"", "token-1", "token-2"}) {
    const size_t before = portal.Calls().size();
    ASSERT_NE(OpenPortalKeyboard(Options()).api, nullptr);
    const auto all = portal.Calls();
    const std::vector<test::PortalCall> calls(all.begin() + static_cast<long>(before), all.end());
    const PortalDict& devices = OptionsOf(CallOf(calls, "SelectDevices"));
    EXPECT_EQ(DictString(devices, "restore_token").value_or(""), handedBack);
  }
  EXPECT_EQ(test::ReadFileBytes(TokenPath()), "token-3\n");
}

// A portal older than the restore tokens is not sent options it does not know.
TEST_F(PortalKeyboardTest, OlderPortalIsNotAskedToKeepTheApproval) {
  test::StandInPortal portal({.version = 1});
  ASSERT_TRUE(portal.Ready());
  ASSERT_NE(OpenPortalKeyboard(Options()).api, nullptr);
  const auto calls = portal.Calls();
  const PortalDict& devices = OptionsOf(CallOf(calls, "SelectDevices"));
  EXPECT_FALSE(DictNumber(devices, "persist_mode"));
  EXPECT_FALSE(DictString(devices, "restore_token"));
}

// Each character goes out as its keysym, pressed then released, whatever the user's layout
// holds: the compositor finds a key for it. Control codes are Ctrl with their letter.
TEST_F(PortalKeyboardTest, TypesEachCharacterAsItsKeysymPressedThenReleased) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  const SystemKeyboard opened = OpenPortalKeyboard(Options());
  ASSERT_NE(opened.api, nullptr) << opened.error;
  KeyboardApi& api = *opened.api;

  ASSERT_TRUE(TypeText(api, "Ab\x80\x01\r"));
  EXPECT_EQ(portal.Keysyms(), (Keys{{'A', true},
                                    {'A', false},
                                    {'b', true},
                                    {'b', false},
                                    {0x20ac, true},
                                    {0x20ac, false},
                                    {0xffe3, true},
                                    {'a', true},
                                    {'a', false},
                                    {0xffe3, false},
                                    {0xff0d, true},
                                    {0xff0d, false}}));

  const std::string offLayout = test::OffLayoutText(300);
  ASSERT_TRUE(TypeText(api, offLayout));
  Keys expected;
  for (char c : offLayout) {
    const uint32_t keysym = KeyForByte(static_cast<uint8_t>(c)).keysym;
    expected.insert(expected.end(), {{keysym, true}, {keysym, false}});
  }
  const Keys keys = portal.Keysyms();
  EXPECT_EQ(Keys(keys.begin() + 12, keys.end()), expected);
  EXPECT_EQ(api.Failure(), "");
}

TEST_F(PortalKeyboardTest, EveryRefusalSaysWhyAndLeavesNoSessionOpen) {
  const struct {
    const char* name;
    test::PortalScript script;
    int code;
  } cases[] = {
      {"the user said no", {.startAnswer = 1}, err::kKeyboardPortalRefused},
      {"nobody answered", {.answerStart = false}, err::kKeyboardPortalNoAnswer},
      {"no keyboard on offer", {.deviceTypes = 2}, err::kKeyboardPortalNoKeyboard},
      {"keyboard not granted", {.grantedDevices = 2}, err::kKeyboardPortalNoKeyboard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInPortal portal(c.script);
    ASSERT_TRUE(portal.Ready());
    const SystemKeyboard opened = OpenPortalKeyboard(Options(200ms));
    EXPECT_EQ(opened.api, nullptr);
    EXPECT_EQ(opened.error, ErrorMessage(c.code));
    EXPECT_EQ(opened.code, c.code);
    const auto methods = Methods(portal.Calls());
    const bool sessionMade =
        std::find(methods.begin(), methods.end(), "CreateSession") != methods.end();
    EXPECT_EQ(methods.back() == "Close", sessionMade) << "a session made is closed again";
  }
  EXPECT_EQ(test::ReadFileBytes(TokenPath()), "") << "nothing approved, nothing kept";
}

TEST_F(PortalKeyboardTest, NoPortalOnTheBusIsToldApart) {
  const SystemKeyboard opened = OpenPortalKeyboard(Options());
  EXPECT_EQ(opened.api, nullptr);
  EXPECT_EQ(opened.code, err::kKeyboardNoPortal);
  EXPECT_EQ(opened.error, ErrorMessage(err::kKeyboardNoPortal));
}

AppSettings KeyboardMode() {
  AppSettings settings;
  settings.Modo = kModeKeyboard;
  return settings;
}

// Refused: each record that was not typed says so, and why.
TEST_F(PortalKeyboardTest, RefusedRecordsAreLoggedNotTyped) {
  test::StandInPortal portal({.startAnswer = 1});
  ASSERT_TRUE(portal.Ready());
  SystemKeyboard keyboard = OpenPortalKeyboard(Options());
  const AppSettings settings = KeyboardMode();
  test::RecordingUi ui;
  RecordDelivery delivery(settings, ui, keyboard.api.get(), keyboard.error);
  delivery.DeliverData("A001\r");
  delivery.DeliverData("A002\r");
  const std::string why = ErrorMessage(err::kKeyboardPortalRefused);
  EXPECT_EQ(ui.status, (std::vector<std::string>{" Record non digitato (\"A001{13}\"): " + why,
                                                 " Record non digitato (\"A002{13}\"): " + why}));
  EXPECT_TRUE(portal.Keysyms().empty());
}

// The user ends the session from the desktop: typing stops, and every record from then on is
// logged as not typed, with the reason.
TEST_F(PortalKeyboardTest, SessionEndedFromTheDesktopStopsTypingVisibly) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  SystemKeyboard keyboard = OpenPortalKeyboard(Options());
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  const AppSettings settings = KeyboardMode();
  test::RecordingUi ui;
  RecordDelivery delivery(settings, ui, keyboard.api.get(), {});
  delivery.DeliverData("A1");
  EXPECT_EQ(portal.Keysyms().size(), 4u);
  portal.CloseSessionFromDesktop();
  delivery.DeliverData("B2");
  delivery.DeliverData("C3");
  const std::string why = ErrorMessage(err::kKeyboardPortalClosed);
  EXPECT_EQ(ui.status, (std::vector<std::string>{std::string(" Digitazione tramite ") + kPortalName,
                                                 " Record non digitato (\"B2\"): " + why,
                                                 " Record non digitato (\"C3\"): " + why}));
  EXPECT_EQ(portal.Keysyms().size(), 4u);
  EXPECT_FALSE(keyboard.api->Lost()) << "a session the user ended is not asked for again";
}

// The session bus goes away (the desktop's session ended or its bus restarted): the keyboard
// is lost, not refused, so the next record opens a new session once a bus and a portal are
// there again.
TEST_F(PortalKeyboardTest, BusGoneIsALossAndALaterRecordOpensANewSession) {
  auto portal = std::make_unique<test::StandInPortal>(test::PortalScript{});
  ASSERT_TRUE(portal->Ready());
  OnDemandKeyboard keyboard([this] { return OpenPortalKeyboard(Options()); });
  ASSERT_EQ(keyboard.Ready(), "");
  TypeText(keyboard, "a");
  EXPECT_EQ(portal->Keysyms().size(), 2u);

  bus_->Stop();
  EXPECT_EQ(keyboard.Ready(), ErrorMessage(err::kKeyboardNoPortal));
  EXPECT_TRUE(keyboard.Lost());

  std::string reason;
  const auto again = test::PrivateSessionBus::Start(reason);
  ASSERT_NE(again, nullptr) << reason;
  portal = std::make_unique<test::StandInPortal>(test::PortalScript{});
  ASSERT_TRUE(portal->Ready());
  ASSERT_EQ(keyboard.Ready(), "");
  TypeText(keyboard, "b");
  EXPECT_EQ(portal->Keysyms(), (Keys{{'b', true}, {'b', false}}));
}

// The bus found gone while a key goes out: the keyboard says it was lost with the bus.
TEST_F(PortalKeyboardTest, BusGoneWhileTypingIsALoss) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  SystemKeyboard keyboard = OpenPortalKeyboard(Options());
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  bus_->Stop();
  TypeText(*keyboard.api, "a");
  EXPECT_EQ(keyboard.api->Failure(), ErrorMessage(err::kKeyboardPortalBusLost));
  EXPECT_TRUE(keyboard.api->Lost());
}

// A Wayland session whose compositor offers no virtual keyboard types through the portal.
TEST_F(PortalKeyboardTest, WaylandDesktopWithoutVirtualKeyboardUsesThePortal) {
  test::StandInPortal portal({});
  ASSERT_TRUE(portal.Ready());
  const test::ScopedVariable session("XDG_SESSION_TYPE", "wayland");
  const test::ScopedVariable wayland("WAYLAND_DISPLAY", "qv-no-such-compositor");
  const test::ScopedVariable runtime("XDG_RUNTIME_DIR", dir_.Path().c_str());
  const test::ScopedVariable state("XDG_STATE_HOME", dir_.File("state").c_str());
  const SystemKeyboard keyboard = OpenSystemKeyboard();
  ASSERT_NE(keyboard.api, nullptr) << keyboard.error;
  EXPECT_EQ(keyboard.api->Name(), kPortalName);
  EXPECT_EQ(test::ReadFileBytes(TokenPath()), "token-1\n");
}

}  // namespace
}  // namespace qv
