// What the terminal sends while "Disconnetti" is in effect waits in the device (a pty here, a
// USB adapter's own buffer in the field). The next "Connetti" must not answer or store it: the
// terminal has long given up on that answer, and would take it for the next record's.
#include <gtest/gtest.h>

#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/PtyInput.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

TEST(DisconnectedLine, RecordSentWhileDisconnectedIsNeitherAnsweredNorStoredAtConnect) {
  TempDir dir;
  LinkFixture f(DefaultSettings(dir.File("dati.txt")));
  f.link->CloseConnection();
  f.far.Send(Frame("@15") + Frame("@3335") + Frame("@2ABCDE"));
  ASSERT_TRUE(AwaitInputHeld(f.far.SlavePath(), 5s));

  f.link->OpenConnection();
  ASSERT_TRUE(f.link->Port().Open());
  f.far.Send(Frame("@15") + Frame("@3331") + Frame("@2NEW01"));
  f.Settle(1);
  EXPECT_EQ(f.far.Received(), "o");
  EXPECT_EQ(ReadFileBytes(f.settings.NomeFile), "NEW01");
}

}  // namespace
}  // namespace qv::test
