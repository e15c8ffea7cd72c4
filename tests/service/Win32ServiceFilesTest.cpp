// The Windows service's log: appended to what earlier runs left, each line in the file as soon
// as it is complete (the service runs for weeks and the service manager may end it at any
// moment), shown on the console's stream as well, and never in the way of a reader or of a
// rotation that renames it. And where it lies: beside the INI, named after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/ErrorCodes.h"
#include "service/Win32LogFile.h"
#include "service/Win32ServiceFolder.h"
#include "support/TempDir.h"

namespace qv::service {
namespace {

TEST(ServiceLog, AppendsEachLineOnceCompleteAndMirrorsIt) {
  const test::TempDir dir;
  dir.Write("quorvane-service.log", "earlier run\r\n");
  std::ostringstream console;
  Win32LogFile log;
  ASSERT_EQ(log.Open(dir.File("quorvane-service.log"), &console), err::kOk);
  log.Stream() << "Wed 16 08:00:00 Seriale";
  EXPECT_EQ(dir.Read("quorvane-service.log"), "earlier run\r\n") << "half a line waits";
  log.Stream() << " Aperta Com1\n"
               << "second\n";
  EXPECT_EQ(dir.Read("quorvane-service.log"),
            "earlier run\r\nWed 16 08:00:00 Seriale Aperta Com1\nsecond\n");
  EXPECT_EQ(console.str(), "Wed 16 08:00:00 Seriale Aperta Com1\nsecond\n");
}

TEST(ServiceLog, ARotationMayRenameTheFileWhileItIsWritten) {
  const test::TempDir dir;
  Win32LogFile log;
  ASSERT_EQ(log.Open(dir.File("quorvane-service.log"), nullptr), err::kOk);
  log.Stream() << "before\n";
  std::error_code renamed;
  std::filesystem::rename(dir.Path() / "quorvane-service.log", dir.Path() / "old.log", renamed);
  ASSERT_FALSE(renamed) << renamed.message();
  log.Stream() << "after\n";
  EXPECT_EQ(dir.Read("old.log"), "before\nafter\n");
}

TEST(ServiceLog, AFolderThatIsMissingIsSaid) {
  const test::TempDir dir;
  Win32LogFile log;
  EXPECT_EQ(log.Open(dir.File("missing") + "\\quorvane-service.log", nullptr), err::kPathNotFound);
}

TEST(ServiceLogPath, IsTheIniNameWithServiceLogForItsExtension) {
  const struct {
    const char* ini;
    const char* log;
  } cases[] = {
      {"C:\\ProgramData\\Quorvane\\quorvane.INI",
       "C:\\ProgramData\\Quorvane\\quorvane-service.log"},
      {"C:\\Impianti\\linea.2.ini", "C:\\Impianti\\linea.2-service.log"},
      // A dot in a folder's name is not the INI's extension.
      {"C:\\dati.v2\\impianto", "C:\\dati.v2\\impianto-service.log"},
      {"C:/dati.v2/impianto", "C:/dati.v2/impianto-service.log"},
      {"D:impianto", "D:impianto-service.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogPathFor(c.ini), c.log) << c.ini;
}

}  // namespace
}  // namespace qv::service
