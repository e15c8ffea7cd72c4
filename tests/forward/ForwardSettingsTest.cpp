#include "forward/ForwardSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/ErrorCodes.h"
#include "config/IniFile.h"
#include "forward/SecretFile.h"
#include "support/TempDir.h"

namespace qv::forward {
namespace {

TEST(ParseBrokerUrl, TakesTheTwoSchemesAndRefusesTheRest) {
  const struct {
    const char* url;
    bool ok;
    const char* host;
    int port;
    bool tls;
  } cases[] = {{"mqtt://broker.lan", true, "broker.lan", 1883, false},
               {"mqtts://broker.lan", true, "broker.lan", 8883, true},
               {"mqtt://10.0.0.5:1884/", true, "10.0.0.5", 1884, false},
               {"mqtts://[::1]:8884", true, "::1", 8884, true},
               {"http://broker", false, "", 0, false},
               {"mqtt://", false, "", 0, false},
               {"mqtt://host:0", false, "", 0, false},
               {"mqtt://host:70000", false, "", 0, false},
               {"mqtt://host:12x", false, "", 0, false},
               {"mqtt://user:pw@host", false, "", 0, false}};
  for (const auto& c : cases) {
    ForwardSettings s;
    ASSERT_EQ(ParseBrokerUrl(c.url, s), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(s.host, c.host) << c.url;
    EXPECT_EQ(s.port, c.port) << c.url;
    EXPECT_EQ(s.tls, c.tls) << c.url;
  }
}

class ForwardSection : public ::testing::Test {
 protected:
  std::optional<ForwardSettings> Read(const std::string& section) {
    dir_.Write("q.INI", "[Modality]\r\nModo=KR418\r\n" + section);
    return ReadForwardSettings(IniFile(dir_.File("q.INI")), {"pc1", "q"});
  }
  test::TempDir dir_;
};

TEST_F(ForwardSection, AbsentMeansNoForwarding) {
  EXPECT_FALSE(Read(""));
  EXPECT_FALSE(Read("[Forwarding]\r\nTopic=x\r\n"));
}

TEST_F(ForwardSection, DefaultsComeFromTheHostAndTheIniName) {
  const auto s = Read("[Forwarding]\r\nBroker=mqtt://b\r\n");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->topic, "quorvane/pc1/q");
  EXPECT_TRUE(s->clientId.starts_with("quorvane-pc1-q-")) << s->clientId;
  // Two INI files of one name in two folders: two clients, not one that keeps replacing itself.
  std::filesystem::create_directory(dir_.Path() / "other");
  dir_.Write("other/q.INI", "[Forwarding]\r\nBroker=mqtt://b\r\n");
  const auto other = ReadForwardSettings(IniFile(dir_.File("other/q.INI")), {"pc1", "q"});
  EXPECT_NE(other->clientId, s->clientId);
  EXPECT_EQ(s->outboxLimit, kDefaultOutboxLimit);
  EXPECT_TRUE(s->username.empty());
}

TEST_F(ForwardSection, ABadKeyStopsWithTheTableText) {
  const struct {
    const char* section;
    int code;
  } cases[] = {
      {"[Forwarding]\r\nBroker=tcp://b\r\n", err::kForwardBadBroker},
      {"[Forwarding]\r\nBroker=mqtt://b\r\nTopic=site/+/x\r\n", err::kForwardBadTopic},
      {"[Forwarding]\r\nBroker=mqtt://b\r\nOutboxLimit=0\r\n", err::kForwardBadOutboxLimit},
      {"[Forwarding]\r\nBroker=mqtt://b\r\nOutboxLimit=many\r\n", err::kForwardBadOutboxLimit}};
  for (const auto& c : cases) {
    try {
      Read(c.section);
      ADD_FAILURE() << c.section;
    } catch (const ForwardConfigError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(ErrorMessage(c.code))) << e.what();
    }
  }
}

// The password file must be the user's alone; its first line is the password.
TEST(ReadSecretFile, RefusesAFileOthersMayRead) {
  test::TempDir dir;
  dir.Write("pw", "s3cret\n");
  const struct {
    mode_t mode;
    int code;
  } cases[] = {
      {0600, 0}, {0400, 0}, {0640, err::kForwardSecretExposed}, {0604, err::kForwardSecretExposed}};
  for (const auto& c : cases) {
    ::chmod(dir.File("pw").c_str(), c.mode);
    std::string secret;
    EXPECT_EQ(ReadSecretFile(dir.File("pw"), secret), c.code) << std::oct << c.mode;
    if (c.code == 0) {
      EXPECT_EQ(secret, "s3cret");
    }
  }
  std::string secret;
  EXPECT_EQ(ReadSecretFile(dir.File("missing"), secret), err::kForwardSecretUnreadable);
}

}  // namespace
}  // namespace qv::forward
