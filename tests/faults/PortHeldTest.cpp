// Another program holds the terminal's port: opening it fails with "File access denied", as it
// must for root too, and once the other program lets go the next connection works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "../link/LinkFixture.h"
#include "../link/ProtocolCases.h"
#include "lineio/Child.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

bool LockedElsewhere(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

TEST(PortHeld, SecondProgramHoldsThePortThenLetsGo) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.link->CloseConnection();
  const std::string device = f.far.SlavePath();
  {
    // util-linux flock takes the device's lock the way a second serial program does.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    auto holder =
        qvtools::Child::Start({"flock", "--exclusive", "--no-fork", device, "sleep", "30"}, devNull, devNull, "");
    close(devNull);
    const auto deadline = qvtools::Deadline::In(5s);
    while (!LockedElsewhere(device) && !deadline.Passed()) std::this_thread::sleep_for(10ms);
    f.ui = RecordingUi{};
    f.link->OpenConnection();
    EXPECT_FALSE(f.link->PortaSeriale().Open());
    EXPECT_EQ(f.ui.messages, std::vector<std::string>{
                                 "Errore Apertura Porta Seriale, Controllare parametri. Errore = "
                                 "File access denied"});
    ASSERT_FALSE(f.ui.status.empty());
    EXPECT_EQ(f.ui.status.front(), " Errore Apertura Seriale Com1, 9600, NONE, 8, 1 (" +
                                       std::string(device) + ": File access denied)");
    // An end of transmission cannot reach a closed port; an upload asked for now opens first,
    // fails the same way, and sends nothing.
    f.link->SendFilesToTerminal();
    EXPECT_FALSE(f.link->PortaSeriale().Open());
    EXPECT_TRUE(f.ui.statusWindow.empty());
  }
  f.ui = RecordingUi{};
  f.link->OpenConnection();
  ASSERT_TRUE(f.link->PortaSeriale().Open());
  EXPECT_TRUE(f.ui.messages.empty());
  f.far.Send(Frame("@15") + Frame("@3335") + Frame("@2ABCDE"));
  f.Settle(1);
  EXPECT_EQ(f.far.Received(), "o");
  EXPECT_EQ(ReadFileBytes(dir.File("dati.txt")), "ABCDE");
}

}  // namespace
}  // namespace qv::test
