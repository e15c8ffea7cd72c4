// The forwarder against a real mosquitto: what arrives, across an outage, and what the status
// log says when the broker will not have it.
#include "forward/Forwarder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "MosquittoBroker.h"
#include "Subscriber.h"
#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/StdUiLoop.h"
#include "config/AppSettings.h"
#include "forward/RecordJson.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qv::forward {
namespace {

using namespace std::chrono_literals;

class ForwarderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_.BindToCurrentThread();
    settings_.Modo = kModeKR418;
    settings_.Porta = 3;
  }
  void TearDown() override { forwarder_.reset(); }

  // Starts a forwarder with these "[Forwarding]" lines after the broker and the topic.
  void Start(const test::MosquittoBroker& broker, const std::string& extra = "") {
    const std::string ini = dir_.File("banco.INI");
    dir_.Write("banco.INI",
               "[Forwarding]\r\nBroker=" + broker.Url() + "\r\nTopic=" + topic_ + "\r\n" + extra);
    forwarder_ = Forwarder::Start(ini, settings_, ui_, loop_);
    ASSERT_TRUE(forwarder_) << Status();
  }
  bool AwaitStatus(const std::string& part, size_t count = 1,
                   std::chrono::milliseconds limit = 15s) {
    return loop_.RunUntil([&] { return StatusCount(part) >= count; }, limit);
  }
  size_t StatusCount(const std::string& part) const {
    return std::count_if(ui_.status.begin(), ui_.status.end(),
                         [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }
  std::string Status() const {
    std::string all;
    for (const std::string& s : ui_.status) all += s + "\n";
    return all;
  }
  std::string PasswordFile(const std::string& password) {
    dir_.Write("pw", password + "\n");
    ::chmod(dir_.File("pw").c_str(), 0600);
    return dir_.File("pw");
  }

  test::TempDir dir_;
  std::string topic_ = "qvtest/" + std::to_string(::getpid());
  AppSettings settings_;
  test::RecordingUi ui_;
  StdUiLoop loop_;
  std::unique_ptr<Forwarder> forwarder_;
};

// Each record arrives once, in order, with its exact bytes (all 256 byte values among them)
// and the fields a consumer deduplicates on.
TEST_F(ForwarderFixture, RecordsArriveOnceInOrderByteExact) {
  test::MosquittoBroker broker;
  test::Subscriber sub(broker, topic_ + "/#", "exact");
  Start(broker);
  std::vector<std::string> sent;
  for (int i = 0; i < 16; ++i) {
    std::string record;
    for (int b = 0; b < 16; ++b) record += static_cast<char>(i * 16 + b);
    sent.push_back(record);
  }
  sent.push_back("\xE8 pi\xF9 \"quoted\" \\ end\r\n");
  for (const std::string& r : sent) forwarder_->Kept(r);
  // A last one: once it is in, anything sent twice would have come before it.
  forwarder_->Kept("last");
  const auto got = sub.AwaitRecords(sent.size() + 1, 15s);
  ASSERT_EQ(got.size(), sent.size() + 1) << Status();
  const std::vector<uint64_t> seqs = test::SeqOf(got);
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(test::JsonMember(got[i], "bytes"), Base64(sent[i])) << i;
    EXPECT_EQ(test::JsonMember(got[i], "port"), "3");
    EXPECT_EQ(test::JsonMember(got[i], "ini"), "banco");
    EXPECT_EQ(test::JsonMember(got[i], "mode"), "KR418");
    if (i > 0) {
      EXPECT_EQ(seqs[i], seqs[i - 1] + 1);
    }
  }
  EXPECT_NE(got[16].find(JsonString(Cp1252ToUtf8(sent[16]))), std::string::npos) << got[16];
  EXPECT_TRUE(sub.AwaitMessage("/status", "\"stored\":18", 5s));
  EXPECT_TRUE(AwaitStatus(ErrorMessage(err::kForwardConnected))) << Status();
}

// How long the outage test keeps the broker down at least: by default only while the records
// come in; QV_FORWARD_OUTAGE_SECONDS=60 makes it a minute (the retries then reach their 30 s
// cap), for a run by hand that the suites have no time for.
std::chrono::seconds OutageLength() {
  const char* seconds = std::getenv("QV_FORWARD_OUTAGE_SECONDS");
  return std::chrono::seconds(seconds ? std::atoi(seconds) : 0);
}

// The broker goes away while 1,000 records come in, then comes back: all of them arrive, in
// order, and the status log says lost and back.
TEST_F(ForwarderFixture, AnOutageLosesNothing) {
  test::MosquittoBroker broker;
  test::Subscriber sub(broker, topic_ + "/records", "outage");
  Start(broker);
  ASSERT_TRUE(AwaitStatus(ErrorMessage(err::kForwardConnected))) << Status();
  broker.Stop();
  const auto down = std::chrono::steady_clock::now();
  ASSERT_TRUE(AwaitStatus(ErrorMessage(err::kForwardLost))) << Status();
  for (int i = 0; i < 1000; ++i) forwarder_->Kept("R" + std::to_string(i));
  std::this_thread::sleep_until(down + OutageLength());  // the outage itself, not a wait
  broker.Start();
  const auto got = sub.AwaitRecords(1000, 60s);
  ASSERT_EQ(got.size(), 1000u) << Status();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(test::JsonMember(got[i], "bytes"), Base64("R" + std::to_string(i))) << i;
  }
  EXPECT_TRUE(AwaitStatus(ErrorMessage(err::kForwardBack))) << Status();
}

// A broker that refuses the credentials, or a certificate nobody vouches for: one clear status
// line each (the broker's code with the refusal), the password in none of them, and the records
// wait in the outbox meanwhile.
TEST_F(ForwarderFixture, RefusedCredentialsAndUntrustedCertificateAreSaid) {
  const struct {
    bool tls;
    bool wrongPassword;
    int code;
    const char* detail;
  } cases[] = {{false, true, err::kForwardRefused, "codice 5"},
               {true, false, err::kForwardTlsFailed, "mqtts://"}};
  for (const auto& c : cases) {
    test::MosquittoBroker broker({c.tls, "banco", "right-one"});
    std::string extra = "Username=banco\r\nPasswordFile=" +
                        PasswordFile(c.wrongPassword ? "wrong-one" : "right-one") + "\r\n";
    if (c.tls) extra += "CaFile=" + broker.StrangerCaFile() + "\r\n";
    ui_.status.clear();
    Start(broker, extra);
    forwarder_->Kept("kept meanwhile");
    ASSERT_TRUE(AwaitStatus(ErrorMessage(c.code))) << Status();
    EXPECT_NE(Status().find(c.detail), std::string::npos) << Status();
    EXPECT_EQ(Status().find("-one"), std::string::npos) << Status();
    EXPECT_EQ(StatusCount(ErrorMessage(err::kForwardConnected)), 0u);
    forwarder_.reset();
  }
}

// Over TLS with the right CA, records arrive as over plain MQTT.
TEST_F(ForwarderFixture, TlsWithTheRightCaDelivers) {
  test::MosquittoBroker broker({true, "", ""});
  test::Subscriber sub(broker, topic_ + "/records", "tls", true);
  Start(broker, "CaFile=" + broker.CaFile() + "\r\n");
  forwarder_->Kept("over TLS");
  const auto got = sub.AwaitRecords(1, 15s);
  ASSERT_EQ(got.size(), 1u) << Status();
  EXPECT_EQ(test::JsonMember(got[0], "text"), "over TLS");
}

// A password file that others may read stops the forwarder before it starts, and says why.
TEST_F(ForwarderFixture, AnExposedPasswordFileRefusesToStart) {
  const std::string pw = PasswordFile("secret");
  ::chmod(pw.c_str(), 0644);
  dir_.Write("banco.INI",
             "[Forwarding]\r\nBroker=mqtt://127.0.0.1:1\r\nUsername=u\r\nPasswordFile=" + pw);
  EXPECT_FALSE(Forwarder::Start(dir_.File("banco.INI"), settings_, ui_, loop_));
  EXPECT_EQ(StatusCount(ErrorMessage(err::kForwardSecretExposed)), 1u) << Status();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("banco.outbox")));
}

// A full outbox says so once, and once more when there is room again.
TEST_F(ForwarderFixture, AFullOutboxSaysSoOnce) {
  test::MosquittoBroker broker;
  test::Subscriber sub(broker, topic_ + "/records", "full");
  broker.Stop();
  Start(broker, "OutboxLimit=2\r\n");
  for (const char* r : {"1", "2", "3", "4"}) forwarder_->Kept(r);
  EXPECT_EQ(StatusCount(ErrorMessage(err::kForwardOutboxFull)), 1u) << Status();
  broker.Start();
  ASSERT_EQ(sub.AwaitRecords(2, 30s).size(), 2u) << Status();
  // The broker's acknowledgements reach the outbox a moment after the subscriber has them.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (StatusCount(ErrorMessage(err::kForwardOutboxRoom)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    forwarder_->Kept("5");
    loop_.RunUntil([] { return false; }, 20ms);
  }
  EXPECT_EQ(StatusCount(ErrorMessage(err::kForwardOutboxRoom)), 1u) << Status();
}

}  // namespace
}  // namespace qv::forward
