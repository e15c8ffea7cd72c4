// Another program holds the terminal's port: opening it fails with "File access denied", as it
// must for root too, the status log names that program, and once it lets go the next
// connection works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <thread>

#include "lineio/Child.h"
#include "link/port/PosixPortHolders.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// A program started from elsewhere holds none of our descriptors; the far end's pty master in
// particular would make it look like the program that provides the line.
void KeepDescriptorsFromChildren() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd > 2) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

// Another program has the device open once /proc shows it (the command has run by then).
bool HeldBy(const std::string& device, const char* command) {
  const auto holder = FindPortHolder(device, "/nonexistent-lock-folder");
  return holder && holder->command == command;
}

// The holders: util-linux flock takes the device's lock the way a second serial program does;
// cat reads it with no lock at all, and would take the records meant for us.
struct Holder {
  const char* name;
  const char* command;            // what the status log names: the program holding the device
  std::vector<std::string> argv;  // an empty argument stands for the device path
};

void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.name; }

class PortHeld : public ::testing::TestWithParam<Holder> {};

TEST_P(PortHeld, SecondProgramHoldsThePortThenLetsGo) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.link->CloseConnection();
  const std::string device = f.far.SlavePath();
  {
    std::vector<std::string> argv = GetParam().argv;
    for (auto& arg : argv) {
      if (arg.empty()) arg = device;
    }
    KeepDescriptorsFromChildren();
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    auto holder = qvtools::Child::Start(argv, devNull, devNull, "");
    close(devNull);
    const auto deadline = qvtools::Deadline::In(5s);
    while (!HeldBy(device, GetParam().command) && !deadline.Passed()) {
      std::this_thread::sleep_for(10ms);
    }
    f.ui = RecordingUi{};
    f.link->OpenConnection();
    EXPECT_FALSE(f.link->Port().Open());
    EXPECT_EQ(f.ui.messages, std::vector<std::string>{
                                 "Errore Apertura Porta Seriale, Controllare parametri. Errore = "
                                 "File access denied"});
    ASSERT_GE(f.ui.status.size(), 2u);
    EXPECT_EQ(f.ui.status[0], " Errore Apertura Seriale Com1, 9600, NONE, 8, 1 (" +
                                  std::string(device) + ": File access denied)");
    EXPECT_EQ(f.ui.status[1], " Porta seriale in uso da " + std::string(GetParam().command) +
                                  " (PID " + std::to_string(holder.Pid()) + ")");
    // An end of transmission cannot reach a closed port; an upload asked for now opens first,
    // fails the same way, and sends nothing.
    f.link->SendFilesToTerminal();
    EXPECT_FALSE(f.link->Port().Open());
    EXPECT_TRUE(f.ui.statusWindow.empty());
  }
  f.ui = RecordingUi{};
  f.link->OpenConnection();
  ASSERT_TRUE(f.link->Port().Open());
  EXPECT_TRUE(f.ui.messages.empty());
  f.far.Send(Frame("@15") + Frame("@3335") + Frame("@2ABCDE"));
  f.Settle(1);
  EXPECT_EQ(f.far.Received(), "o");
  EXPECT_EQ(ReadFileBytes(dir.File("dati.txt")), "ABCDE");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PortHeld,
    ::testing::Values(
        // flock runs sleep in its own place, and sleep keeps the locked device open.
        Holder{"flock", "sleep", {"flock", "--exclusive", "--no-fork", "", "sleep", "30"}},
        Holder{"cat", "cat", {"cat", ""}}),
    [](const ::testing::TestParamInfo<Holder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
