#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lineio/FdWait.h"
#include "support/LineEnds.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using qv::test::OpenEnd;
using qv::test::ReadFor;
using qv::test::ReadUntilQuiet;
using qv::test::StartCable;

std::string AllBytes(int times) {
  std::string out;
  for (int t = 0; t < times; ++t) {
    for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  }
  return out;
}

void Write(int fd, const std::string& bytes) {
  qvtools::WriteAll(fd, bytes, qvtools::Deadline::In(5s));
}

TEST(Linesim, CarriesEveryByteBothWaysAtOnce) {
  auto cable = StartCable({"--baud", "921600"});
  const int a = OpenEnd(cable.endA);
  const int b = OpenEnd(cable.endB);
  const std::string toB = AllBytes(8);
  std::string toA = toB;
  std::reverse(toA.begin(), toA.end());
  std::thread writer([&] { Write(a, toB); });
  Write(b, toA);
  EXPECT_EQ(ReadFor(b, toB.size(), 5s), toB);
  EXPECT_EQ(ReadFor(a, toA.size(), 5s), toA);
  writer.join();
  close(a);
  close(b);

  cable.process->Signal(SIGTERM);
  EXPECT_EQ(cable.process->Finish(5s), 0);
  EXPECT_NE(cable.process->Output().find("A->B carried 2048 bytes, delivered 2048, damaged 0, "
                                         "dropped 0"),
            std::string::npos)
      << cable.process->Output();
}

// What end B receives when `sent` goes in at end A of a noisy cable with the given seed.
std::string ThroughNoise(const std::string& seed, const std::string& sent) {
  auto cable = StartCable(
      {"--baud", "921600", "--seed", seed, "--error-rate", "0.05", "--drop-rate", "0.02"});
  const int a = OpenEnd(cable.endA);
  const int b = OpenEnd(cable.endB);
  Write(a, sent);
  const std::string got = ReadUntilQuiet(b, 300ms);
  close(a);
  close(b);
  return got;
}

TEST(Linesim, NoiseWithTheSameSeedRepeats) {
  const std::string sent = AllBytes(8);
  const std::string first = ThroughNoise("7", sent);
  EXPECT_NE(first, sent);
  EXPECT_LT(first.size(), sent.size()) << "a drop rate of 2% must lose some bytes";
  EXPECT_EQ(ThroughNoise("7", sent), first);
  EXPECT_NE(ThroughNoise("8", sent), first);
}

// CPU time the process has used, in clock ticks.
long CpuTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 15 && stat >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

TEST(Linesim, SurvivesTheFarEndClosingAndReopeningWithoutSpinning) {
  auto cable = StartCable({"--baud", "921600"});
  const int a = OpenEnd(cable.endA);
  for (int round = 0; round < 3; ++round) {
    const int b = OpenEnd(cable.endB);
    const std::string msg = "round " + std::to_string(round);
    Write(a, msg);
    EXPECT_EQ(ReadFor(b, msg.size(), 2s), msg);
    Write(b, msg + " back");
    EXPECT_EQ(ReadFor(a, msg.size() + 5, 2s), msg + " back");
    close(b);
  }
  // With end B closed, the cable must wait, not spin on the closed end. The half second below
  // is the span over which its CPU time is read, not a wait for anything.
  const long before = CpuTicks(cable.process->Pid());
  std::this_thread::sleep_for(500ms);
  EXPECT_LE(CpuTicks(cable.process->Pid()) - before, 10) << "qv-linesim spins while idle";
  close(a);
}

// The next line of the cable's output that starts with `prefix`, or "" at the time-out.
std::string CableLine(qv::test::ToolProcess& cable, const std::string& prefix) {
  while (const auto line = cable.ReadLine(5s)) {
    if (line->starts_with(prefix)) return *line;
  }
  return "";
}

// SIGUSR2 pulls end A out as an unplugged adapter goes (its program sees the hang-up, the link
// goes) and plugs a new pair in under the same link; what end B sends meanwhile never arrives.
TEST(Linesim, Usr2UnplugsEndAAndPlugsANewPairInUnderItsLink) {
  qv::test::TempDir dir;
  const std::string link = (dir.Path() / "com1").string();
  auto cable = StartCable({"--baud", "921600", "--link-a", link});
  const int a = OpenEnd(link);
  const int b = OpenEnd(cable.endB);

  cable.process->Signal(SIGUSR2);
  ASSERT_EQ(CableLine(*cable.process, "A "), "A unplugged");
  EXPECT_TRUE(qvtools::WaitReadable(a, qvtools::Deadline::In(5s))) << "no hang-up at end A";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  close(a);
  Write(b, "lost");
  // Plugged in again only once the cable has counted those bytes lost.
  std::string report;
  const auto deadline = qvtools::Deadline::In(5s);
  while (report.find("A unplugged 1 times, 4 bytes") == std::string::npos && !deadline.Passed()) {
    cable.process->Signal(SIGUSR1);
    report = CableLine(*cable.process, "A unplugged ");
  }
  ASSERT_NE(report.find("A unplugged 1 times, 4 bytes"), std::string::npos) << report;

  cable.process->Signal(SIGUSR2);
  const std::string plugged = CableLine(*cable.process, "A /");
  ASSERT_FALSE(plugged.empty());
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), plugged.substr(2));
  const int a2 = OpenEnd(link);
  Write(b, "kept");
  EXPECT_EQ(ReadFor(a2, 4, 5s), "kept");
  Write(a2, "back");
  EXPECT_EQ(ReadFor(b, 4, 5s), "back");
  close(a2);
  close(b);
}

}  // namespace
