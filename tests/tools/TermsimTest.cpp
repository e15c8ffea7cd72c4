#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <functional>
#include <thread>

#include "ScriptedReceiver.h"
#include "lineio/Child.h"
#include "lineio/FdWait.h"
#include "support/LineEnds.h"
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "termsim/Messages.h"

namespace {

using namespace std::chrono_literals;
using qv::test::ReceiverPolicy;
using qv::test::ScriptedReceiver;
using qv::test::TempDir;
using qv::test::ToolProcess;

struct TermsimRun {
  int exit;
  std::string out;
  std::string err;
};

TermsimRun RunTermsim(const std::string& line, std::vector<std::string> args) {
  args.insert(args.begin(),
              {QV_TERMSIM_EXE, "--line", line, "--timeout", "1000", "--quiet-ms", "100"});
  ToolProcess termsim(args);
  const int exit = termsim.Finish(60s);
  return {exit, termsim.Output(), termsim.Errors()};
}

// A pseudo-terminal whose slave qv-termsim opens and whose master the receiver serves.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;
  Pty() {
    char name[256];
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  ~Pty() {
    close(master);
    close(slave);
  }
};

TEST(Termsim, HonestReceiverGetsEveryRecordAndAllRepliesMatch) {
  Pty pty;
  ScriptedReceiver receiver(pty.master, ReceiverPolicy::Honest);
  const auto run =
      RunTermsim(pty.path, {"--record", "ABC", "--record", R"(\x00\xff\r\n\x04end)", "--record", "",
                            "--bad-length", "XYZ", "--bad-checksum", "XYZ", "--abandon", "lost",
                            "--noise", "500", "--seed", "3", "--record", "last"});
  EXPECT_EQ(run.exit, 0) << run.err << run.out;
  receiver.Stop();
  // The receiver got exactly the good records, bytes intact: the framing and sums are right.
  const std::vector<std::string> expected = {"ABC",
                                             std::string("\0\xFF\r\n\x04"
                                                         "end",
                                                         8),
                                             "", "last"};
  EXPECT_EQ(receiver.Accepted(), expected);
  EXPECT_NE(run.out.find("\"o\" 4, \"k\" 2"), std::string::npos) << run.out;
}

TEST(Termsim, ExitCodeReportsReplyMismatches) {
  const struct {
    const char* name;
    ReceiverPolicy policy;
    std::vector<std::string> args;
    const char* complaint;
  } cases[] = {
      {"accepts a bad checksum",
       ReceiverPolicy::AcceptAll,
       {"--bad-checksum", "data"},
       "expected \"k\", got \"o\""},
      {"accepts a bad length",
       ReceiverPolicy::AcceptAll,
       {"--bad-length", "data"},
       "expected \"k\", got \"o\""},
      {"never answers", ReceiverPolicy::Silent, {"--record", "data"}, "then no reply"},
      {"ignores noise ETX", ReceiverPolicy::Silent, {"--noise", "2000"}, "then no reply"},
  };
  for (const auto& c : cases) {
    Pty pty;
    ScriptedReceiver receiver(pty.master, c.policy);
    const auto run = RunTermsim(pty.path, c.args);
    EXPECT_EQ(run.exit, 1) << c.name;
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << c.name << ": " << run.err;
  }
}

TEST(Termsim, RefusesRecordsThatWouldBreakFramingUnlessAskedToSendThemRaw) {
  for (const char* record : {R"(a\x02b)", R"(a\x03b)", R"(a\eb)"}) {
    Pty pty;
    ScriptedReceiver receiver(pty.master, ReceiverPolicy::Honest);
    const auto refused = RunTermsim(pty.path, {"--record", "fine", "--record", record});
    EXPECT_EQ(refused.exit, 2) << record;
    // A closing byte of our own once the simulator has ended: whatever it sent is ahead of that
    // byte on the line, so once the receiver has the byte it has everything.
    ASSERT_EQ(write(pty.slave, "#", 1), 1);
    const auto deadline = qvtools::Deadline::In(5s);
    while (receiver.BytesSeen().empty() && !deadline.Passed()) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(receiver.BytesSeen(), "#") << "nothing may be sent before the refusal";

    const auto raw = RunTermsim(pty.path, {"--raw-framing", "--record", record});
    EXPECT_EQ(raw.exit, 0) << record << raw.err;
    EXPECT_NE(raw.err.find("raw "), std::string::npos) << raw.err;
  }
}

// The far side of an upload: answers EOT "?" (the receiver does), sends `folder` with C-Kermit
// over the same line end unless it is empty, then sends the resume command if told to.
std::function<void(int)> KermitUpload(const std::string& lineEnd, const std::string& folder,
                                      std::vector<std::string> files, bool sendResume) {
  return [=](int fd) {  // runs on the receiver thread, which reads nothing meanwhile
    if (!files.empty()) {
      std::string command = "set carrier-watch off, set flow none, set file type binary";
      // One batch: a receiver ends its session at the first send's closing break packet.
      command += ", msend";
      for (const auto& f : files) command += " " + folder + "/" + f;
      command += ", exit";
      // Its console is /dev/null: C-Kermit watches the console for interruptions.
      const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
      auto kermit = qvtools::Child::Start(
          {"kermit", "-Y", "-q", "-l", lineEnd, "-b", "115200", "-C", command}, devNull, devNull,
          "");
      EXPECT_EQ(kermit.WaitFor(qvtools::Deadline::In(30s)), 0);
      close(devNull);
    }
    if (sendResume) {
      qvtools::WriteAll(fd, qvtools::kResumeCommand, qvtools::Deadline::In(2s));
    }
  };
}

TEST(Termsim, ReceivesAnUploadAndWaitsForTheResumeCommand) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool sendResume;
    int exit;
    const char* summary;
  } cases[] = {
      {"files then resume",
       {"text.txt", "data.bin"},
       true,
       0,
       "files received 2, resume commands 1"},
      {"empty folder: resume only", {}, true, 0, "files received 0, resume commands 1"},
      {"no resume after the files", {"text.txt", "data.bin"}, false, 1, "resume commands 0"},
  };
  for (const auto& c : cases) {
    TempDir source, download;
    std::string binary;
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7919) % 256);
    if (!c.files.empty()) {
      source.Write("text.txt", "first line\r\nsecond line\r\n");
      source.Write("data.bin", binary);
    }
    auto cable = qv::test::StartCable({"--baud", "921600"});
    const int far = qv::test::OpenEnd(cable.endB);
    ScriptedReceiver receiver(
        far, ReceiverPolicy::Honest,
        KermitUpload(cable.endB, source.Path().string(), c.files, c.sendResume));
    const auto run = RunTermsim(
        cable.endA, {"--baud", "115200", "--record", "before upload", "--eot", "--download",
                     (download.Path() / "in").string(), "--compare", source.Path().string(),
                     "--resume-timeout", "1500", "--transfer-timeout", "30000"});
    receiver.Stop();
    close(far);
    EXPECT_EQ(run.exit, c.exit) << c.name << "\n" << run.err << run.out;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << c.name << "\n" << run.out;
  }
}

}  // namespace
