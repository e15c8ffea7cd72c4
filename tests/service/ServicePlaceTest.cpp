#include "service/ServicePlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv::service {
namespace {

ConfigEnvironment Environment(std::map<std::string, std::string> variables) {
  return {[variables](const char* name) -> std::optional<std::string> {
            const auto it = variables.find(name);
            if (it == variables.end()) return std::nullopt;
            return it->second;
          },
          [](const std::string&) { return false; }};
}

// The per-user data folder that the variables below give, on the platform built for.
const std::string kUserData = test::kWindowsBuild ? "C:\\Users\\u\\AppData\\Roaming\\Quorvane\\"
                                                  : "/home/u/.local/share/quorvane/";
const std::string kUserUpload = kUserData + (test::kWindowsBuild ? "upload\\" : "upload/");
const std::map<std::string, std::string> kUser = {{"HOME", "/home/u"},
                                                  {"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}};

// Under systemd the records default to the unit's state folder, named after the INI; without
// one, to the desktop program's per-user folder, so a service started by hand on the desktop's
// INI stores where the desktop program does.
TEST(ServicePlace, DefaultsFollowTheStateFolder) {
  const struct {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string dataFile;
    std::string uploadFolder;
  } cases[] = {
      {"state folder",
       {{"STATE_DIRECTORY", "/var/lib/quorvane/banco1"}},
       "/var/lib/quorvane/banco1/banco1.Txt",
       "/var/lib/quorvane/banco1/upload/"},
      {"state folder with its separator",
       {{"STATE_DIRECTORY", "/var/lib/quorvane/banco1/"}},
       "/var/lib/quorvane/banco1/banco1.Txt",
       "/var/lib/quorvane/banco1/upload/"},
      {"several state folders: the first",
       {{"STATE_DIRECTORY", "/var/lib/a:/var/lib/b"}},
       "/var/lib/a/banco1.Txt",
       "/var/lib/a/upload/"},
      {"no state folder", kUser, kUserData + "quorvane.Txt", kUserUpload},
      {"empty state folder",
       [] {
         auto variables = kUser;
         variables["STATE_DIRECTORY"] = "";
         return variables;
       }(),
       kUserData + "quorvane.Txt", kUserUpload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsPlace place = ServicePlace("/etc/quorvane/banco1.INI", Environment(c.variables));
    EXPECT_EQ(place.configPath, "/etc/quorvane/banco1.INI");
    EXPECT_EQ(place.dataFile, c.dataFile);
    EXPECT_EQ(place.uploadFolder, c.uploadFolder);
  }
}

// An INI that names no data file: the load takes the state folder's, and its folders are made
// before the first record needs them.
TEST(ServicePlace, IniWithoutPathsStoresInTheStateFolder) {
  // systemd's list of state folders is separated by ":", which a drive letter holds.
  if (test::kWindowsBuild) GTEST_SKIP() << "state folders are systemd's";
  test::TempDir dir;
  const std::filesystem::path ini = dir.Path() / "banco1.INI";
  std::ofstream(ini) << "[Port Configuration]\r\nPorta=1\r\n[Modality]\r\nModo=KR418\r\n";
  const std::string state = (dir.Path() / "state" / "banco1").string();
  const SettingsPlace place = ServicePlace(ini.string(), Environment({{"STATE_DIRECTORY", state}}));
  AppSettings settings;
  EXPECT_TRUE(LoadSettingsAt(settings, place).empty());
  EXPECT_EQ(settings.NomeFile, state + "/banco1.Txt");
  EXPECT_EQ(settings.NomeCartella, state + "/upload/");
  MakeDefaultFolders(place, settings);
  EXPECT_TRUE(std::filesystem::is_directory(state + "/upload"));
}

// The lock follows the file, not its spelling: the same INI named two ways is one line.
TEST(ServicePlace, OneLockPerIniWhateverItsSpelling) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "sub");
  const std::string ini = (dir.Path() / "a.INI").string();
  const std::string sameIni = (dir.Path() / "sub" / ".." / "a.INI").string();
  const std::string otherIni = (dir.Path() / "b.INI").string();
  EXPECT_FALSE(ServiceLockPath(ini).empty());
  EXPECT_EQ(ServiceLockPath(ini), ServiceLockPath(sameIni));
  EXPECT_NE(ServiceLockPath(ini), ServiceLockPath(otherIni));
}

}  // namespace
}  // namespace qv::service
