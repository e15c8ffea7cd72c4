#include "config/ConfigPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "common/Errors.h"
#include "config/SettingsFile.h"
#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;

struct PathCase {
  const char* exe;
  const char* ini;
  const char* folder;
};

TEST(ConfigPath, IniBesideTheExecutable) {
  const PathCase cases[] = {
      {"/opt/qv/quorvane", "/opt/qv/quorvane.INI", "/opt/qv/"},
      {"/opt/qv/quorvane.exe", "/opt/qv/quorvane.INI", "/opt/qv/"},
      {"/opt/qv/quorvane.tar.gz", "/opt/qv/quorvane.tar.INI", "/opt/qv/"},
      // Only the last component's extension counts.
      {"/opt/qv-1.6/quorvane", "/opt/qv-1.6/quorvane.INI", "/opt/qv-1.6/"},
      {"/opt/.hidden", "/opt/.hidden.INI", "/opt/"},
      {"quorvane.bin", "quorvane.INI", ""},
      {"/quorvane.", "/quorvane.INI", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(ConfigPathForExecutable(c.exe), c.ini);
    EXPECT_EQ(FolderOf(c.exe), c.folder);
  }
}

TEST(ConfigPath, ExecutablePathIsThisProgram) {
  const std::string exe = ExecutablePath();
  EXPECT_TRUE(std::filesystem::path(exe).is_absolute()) << exe;
  EXPECT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
  EXPECT_EQ(std::filesystem::path(exe).stem(), "config_tests");
}

// Windows paths may use either separator; on Linux a backslash is part of a name.
TEST(ConfigPath, BackslashSeparatesOnWindowsOnly) {
  const struct {
    const char* exe;
    const char* windowsIni;
    const char* linuxIni;
    const char* windowsFolder;
  } rows[] = {
      {"C:\\Programmi\\Quorvane\\quorvane.exe", "C:\\Programmi\\Quorvane\\quorvane.INI",
       "C:\\Programmi\\Quorvane\\quorvane.INI", "C:\\Programmi\\Quorvane\\"},
      {"C:\\v1.6\\quorvane", "C:\\v1.6\\quorvane.INI", "C:\\v1.INI", "C:\\v1.6\\"},
      {"D:/dati.d\\qv", "D:/dati.d\\qv.INI", "D:/dati.INI", "D:/dati.d\\"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ConfigPathForExecutable(r.exe), test::kWindowsBuild ? r.windowsIni : r.linuxIni)
        << r.exe;
    if (test::kWindowsBuild) {
      EXPECT_EQ(FolderOf(r.exe), r.windowsFolder) << r.exe;
    }
  }
}

// An environment of fixed variables and a fixed set of writable folders.
struct FakeEnvironment {
  std::map<std::string, std::string> variables;
  std::vector<std::string> writableFolders;
  mutable std::vector<std::string> asked;

  ConfigEnvironment Get() const {
    return {
        [this](const char* name) -> std::optional<std::string> {
          auto it = variables.find(name);
          if (it == variables.end()) return std::nullopt;
          return it->second;
        },
        [this](const std::string& folder) {
          asked.push_back(folder);
          return std::find(writableFolders.begin(), writableFolders.end(), folder) !=
                 writableFolders.end();
        },
    };
  }
};

struct ChoiceCase {
  const char* name;
  const char* exe;
  std::map<std::string, std::string> variables;
  std::vector<std::string> writable;
  const char* expected;
};

TEST(ConfigPath, UserFolderWhenTheProgramFolderIsNotWritable) {
  if (test::kWindowsBuild) GTEST_SKIP() << "the XDG folders of Linux; Windows has its own case";
  const std::map<std::string, std::string> home{{"HOME", "/home/ada"}};
  const ChoiceCase cases[] = {
      {"portable copy", "/srv/qv/quorvane", home, {"/srv/qv/"}, "/srv/qv/quorvane.INI"},
      // Root may write into the system's folders; a packaged program never does.
      {"installed, run as root",
       "/usr/bin/quorvane",
       {{"HOME", "/root"}},
       {"/usr/bin/"},
       "/root/.config/quorvane/quorvane.INI"},
      {"installed under /usr/local, writable",
       "/usr/local/bin/quorvane",
       home,
       {"/usr/local/bin/"},
       "/home/ada/.config/quorvane/quorvane.INI"},
      {"installed under /opt, writable",
       "/opt/quorvane/quorvane",
       home,
       {"/opt/quorvane/"},
       "/home/ada/.config/quorvane/quorvane.INI"},
      {"installed, HOME only",
       "/usr/bin/quorvane",
       home,
       {},
       "/home/ada/.config/quorvane/quorvane.INI"},
      {"installed, XDG_CONFIG_HOME wins",
       "/usr/bin/quorvane",
       {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}},
       {},
       "/cfg/quorvane/quorvane.INI"},
      {"trailing slash kept single",
       "/usr/bin/quorvane",
       {{"XDG_CONFIG_HOME", "/cfg/"}},
       {},
       "/cfg/quorvane/quorvane.INI"},
      {"empty XDG_CONFIG_HOME ignored",
       "/usr/bin/quorvane",
       {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", ""}},
       {},
       "/home/ada/.config/quorvane/quorvane.INI"},
      {"relative XDG_CONFIG_HOME ignored",
       "/usr/bin/quorvane",
       {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "cfg"}},
       {},
       "/home/ada/.config/quorvane/quorvane.INI"},
      // The name stays quorvane.INI whatever the installed program is called.
      {"renamed program", "/usr/bin/qv.bin", home, {}, "/home/ada/.config/quorvane/quorvane.INI"},
      {"no usable home: beside the program",
       "/usr/bin/quorvane",
       {{"HOME", "relative"}},
       {},
       "/usr/bin/quorvane.INI"},
      {"relative program path checks the working folder", "quorvane", home, {"."}, "quorvane.INI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env{c.variables, c.writable, {}};
    EXPECT_EQ(ChooseConfigPath(c.exe, env.Get()), c.expected);
  }
}

// An installed program must never offer its own folder: an upload would send the program and
// its INI to the terminal, and a data file could not be written there.
TEST(ConfigPath, DefaultsForAbsentKeysAreNeverTheProgramsFolder) {
  if (test::kWindowsBuild) GTEST_SKIP() << "the XDG folders of Linux; Windows has its own case";
  const std::map<std::string, std::string> home{{"HOME", "/home/ada"}};
  struct DefaultsCase {
    const char* name;
    const char* exe;
    std::map<std::string, std::string> variables;
    std::vector<std::string> writable;
    const char* dataFile;
    const char* uploadFolder;
  };
  const DefaultsCase cases[] = {
      {"portable copy",
       "/srv/qv/quorvane.exe",
       home,
       {"/srv/qv/"},
       "/srv/qv/quorvane.Txt",
       "/srv/qv/upload/"},
      {"installed, run as root",
       "/usr/bin/quorvane",
       {{"HOME", "/root"}},
       {"/usr/bin/"},
       "/root/.local/share/quorvane/quorvane.Txt",
       "/root/.local/share/quorvane/upload/"},
      {"installed, HOME only",
       "/usr/bin/quorvane",
       home,
       {},
       "/home/ada/.local/share/quorvane/quorvane.Txt",
       "/home/ada/.local/share/quorvane/upload/"},
      {"installed, XDG_DATA_HOME wins",
       "/usr/bin/quorvane",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data/"}},
       {},
       "/data/quorvane/quorvane.Txt",
       "/data/quorvane/upload/"},
      {"relative XDG_DATA_HOME ignored",
       "/usr/bin/quorvane",
       {{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "data"}},
       {},
       "/home/ada/.local/share/quorvane/quorvane.Txt",
       "/home/ada/.local/share/quorvane/upload/"},
      {"no usable home", "/usr/bin/quorvane", {}, {}, "/usr/bin/quorvane.Txt", "/usr/bin/upload/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env{c.variables, c.writable, {}};
    EXPECT_EQ(DefaultDataFile(c.exe, env.Get()), c.dataFile);
    EXPECT_EQ(DefaultUploadFolder(c.exe, env.Get()), c.uploadFolder);
  }
}

// A copy for a second device runs with its own INI, named on the command line: that INI is
// the one loaded and saved, and its data file and upload folder default to files beside it,
// never to those of the usual INI's copy.
TEST(ConfigPath, ANamedIniKeepsItsDefaultsBesideIt) {
  if (test::kWindowsBuild) GTEST_SKIP() << "POSIX paths; the rule is the same on Windows";
  for (const char* exe : {"/usr/bin/quorvane", "/srv/qv/quorvane"}) {
    FakeEnvironment fake{{{"HOME", "/home/ada"}}, {"/srv/qv/"}, {}};
    ConfigEnvironment env = fake.Get();
    env.configPath = "/srv/linee/cassa2.ini";
    EXPECT_EQ(ChooseConfigPath(exe, env), "/srv/linee/cassa2.ini") << exe;
    EXPECT_EQ(DefaultDataFile(exe, env), "/srv/linee/cassa2.Txt") << exe;
    EXPECT_EQ(DefaultUploadFolder(exe, env), "/srv/linee/upload/") << exe;
  }
}

TEST(ConfigPath, TheNamedIniIsAFullPathAndTheUsualOneIsNoNamedOne) {
  if (test::kWindowsBuild) GTEST_SKIP() << "POSIX paths; the rule is the same on Windows";
  const FakeEnvironment fake{{{"HOME", "/home/ada"}}, {"/srv/qv/"}, {}};
  const std::string here = std::filesystem::current_path().string();
  const char* const exe = "/srv/qv/quorvane";
  EXPECT_EQ(NamedConfigPath("/srv/linee/../linee/a.INI", exe, fake.Get()), "/srv/linee/a.INI");
  EXPECT_EQ(NamedConfigPath("linee/./b.INI", exe, fake.Get()), here + "/linee/b.INI");
  // The usual INI named by its path is the usual copy, with the usual lock and window.
  EXPECT_EQ(NamedConfigPath("/srv/qv/quorvane.INI", exe, fake.Get()), "");
  EXPECT_EQ(NamedConfigPath("/srv/qv/../qv/quorvane.INI", exe, fake.Get()), "");
}

// Installed under Program Files, the INI, the data file and the upload folder all go to the
// user's %APPDATA%\Quorvane; a portable copy keeps them beside itself.
TEST(ConfigPath, WindowsUserFolderIsAppData) {
  if (!test::kWindowsBuild) GTEST_SKIP() << "the Windows per-user folder";
  const std::map<std::string, std::string> appData{{"APPDATA", "C:\\Users\\ada\\AppData\\Roaming"},
                                                   {"HOME", "/home/ada"}};
  const char* const installed = "C:\\Program Files\\Quorvane\\quorvane.exe";
  const struct {
    const char* name;
    const char* exe;
    std::map<std::string, std::string> variables;
    std::vector<std::string> writable;
    const char* ini;
    const char* dataFile;
    const char* uploadFolder;
  } cases[] = {
      {"portable copy",
       "D:\\qv\\quorvane.exe",
       appData,
       {"D:\\qv\\"},
       "D:\\qv\\quorvane.INI",
       "D:\\qv\\quorvane.Txt",
       "D:\\qv\\upload\\"},
      {"installed",
       installed,
       appData,
       {},
       "C:\\Users\\ada\\AppData\\Roaming\\Quorvane\\quorvane.INI",
       "C:\\Users\\ada\\AppData\\Roaming\\Quorvane\\quorvane.Txt",
       "C:\\Users\\ada\\AppData\\Roaming\\Quorvane\\upload\\"},
      {"APPDATA with its separator",
       installed,
       {{"APPDATA", "C:\\Roaming\\"}},
       {},
       "C:\\Roaming\\Quorvane\\quorvane.INI",
       "C:\\Roaming\\Quorvane\\quorvane.Txt",
       "C:\\Roaming\\Quorvane\\upload\\"},
      {"relative APPDATA ignored: beside the program",
       installed,
       {{"APPDATA", "Roaming"}},
       {},
       "C:\\Program Files\\Quorvane\\quorvane.INI",
       "C:\\Program Files\\Quorvane\\quorvane.Txt",
       "C:\\Program Files\\Quorvane\\upload\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env{c.variables, c.writable, {}};
    EXPECT_EQ(ChooseConfigPath(c.exe, env.Get()), c.ini);
    EXPECT_EQ(DefaultDataFile(c.exe, env.Get()), c.dataFile);
    EXPECT_EQ(DefaultUploadFolder(c.exe, env.Get()), c.uploadFolder);
  }
}

TEST(ConfigPath, TheDefaultFoldersAreMadeOnFirstUseOnly) {
  if (test::kWindowsBuild) GTEST_SKIP() << "the per-user data folder is the XDG one of Linux";
  TempDir dir;
  FakeEnvironment env{{{"XDG_DATA_HOME", dir.File("data")}}, {}, {}};
  const std::string exe = "/usr/bin/quorvane";
  MakeDefaultFolders(exe, env.Get(), "/elsewhere/named.Txt", dir.File("named/"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("data")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("named")));
  MakeDefaultFolders(exe, env.Get(), DefaultDataFile(exe, env.Get()),
                     DefaultUploadFolder(exe, env.Get()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("data/quorvane/upload")));
}

TEST(ConfigPath, SystemWritabilityFollowsAccess) {
  TempDir dir;
  const ConfigEnvironment env = SystemConfigEnvironment();
  EXPECT_TRUE(env.writable(dir.Path().string() + "/"));
  EXPECT_FALSE(env.writable(dir.File("missing") + "/"));
  // The check leaves nothing behind in the folder it asked about.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_EQ(ChooseConfigPath(dir.File("quorvane"), env), dir.File("quorvane.INI"));
}

// Controls that hand back what the fresh load gave them, as the dialog shows it.
class EchoControls final : public SettingsDialogControls {
 public:
  void SelectOption(Control, std::string_view) override {}
  std::optional<std::string> SelectedOption(Control) const override { return std::nullopt; }
  void SetTicked(Control, bool) override {}
  void SetSpinValue(Control field, int value) override { spins[field] = value; }
  int SpinValue(Control field) const override { return spins.at(field); }
  std::string EditText(Control) const override { return "edited"; }

  std::map<Control, int> spins;
};

// An installed program: its folder refuses writes, so load and save both use the user folder,
// which the first save creates.
TEST(ConfigPath, InstalledProgramKeepsItsSettingsInTheUserFolder) {
  if (test::kWindowsBuild) GTEST_SKIP() << "read-only through POSIX folder modes: Windows has none";
  TempDir dir;
  const std::string exe = dir.File("bin/quorvane");
  std::filesystem::create_directory(dir.File("bin"));
  FakeEnvironment env{{{"XDG_CONFIG_HOME", dir.File("config")}}, {}, {}};
  const std::string userIni = dir.File("config/quorvane/quorvane.INI");

  AppSettings s;
  EchoControls controls;
  LoadDialogSettings(s, exe, controls, env.Get());
  EXPECT_EQ(s.ConfigFilePath, userIni);
  for (const std::string& folder : env.asked) EXPECT_EQ(folder, dir.File("bin/"));
  // The data file's default stays beside the program.
  EXPECT_EQ(s.NomeFile, dir.File("bin/quorvane.Txt"));
  s.Porta = 4;
  controls.spins[Control::spPre1] = 13;
  SaveSettings(s, controls);
  EXPECT_TRUE(std::filesystem::is_regular_file(userIni));
  EXPECT_FALSE(std::filesystem::exists(dir.File("bin/quorvane.INI")));

  AppSettings again;
  LoadSettings(again, exe, env.Get());
  EXPECT_EQ(again.ConfigFilePath, userIni);
  EXPECT_EQ(again.Porta, 4);
  EXPECT_EQ(again.Preamble1, 13);
  EXPECT_FALSE(again.PortSettingsMissing);

  // Made writable (a portable copy again), the next load looks beside the program.
  env.writableFolders = {dir.File("bin/")};
  LoadSettings(again, exe, env.Get());
  EXPECT_EQ(again.ConfigFilePath, dir.File("bin/quorvane.INI"));
  EXPECT_TRUE(again.PortSettingsMissing);
}

TEST(ConfigPath, UserFolderThatCannotBeMadeIsARefusedWrite) {
  if (test::kWindowsBuild) GTEST_SKIP() << "refused through POSIX folder modes: Windows has none";
  TempDir dir;
  dir.Write("config", "a file where the folder should be");
  FakeEnvironment env{{{"XDG_CONFIG_HOME", dir.File("config")}}, {}, {}};
  AppSettings s;
  EchoControls controls;
  LoadDialogSettings(s, dir.File("quorvane"), controls, env.Get());
  try {
    SaveSettings(s, controls);
    ADD_FAILURE() << "save was not refused";
  } catch (const AppError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write to " + dir.File("config/quorvane/quorvane.INI"));
  }
}

}  // namespace
}  // namespace qv
