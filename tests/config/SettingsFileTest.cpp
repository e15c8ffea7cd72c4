#include "config/SettingsFile.h"

#include <gtest/gtest.h>

#include <map>

#include "NewFileLineEnds.h"
#include "common/Errors.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;

// The dialog's controls as plain values: options select only by a caption the group has, the
// check box's handler stores 1 or 0 on a change, spin fields keep what they are given.
class FakeControls final : public SettingsDialogControls {
 public:
  explicit FakeControls(AppSettings& settings) : settings_(settings) {}

  void SelectOption(Control group, std::string_view caption) override {
    const auto& captions = group == Control::GpFlusso ? kFlow : kModes;
    for (const char* c : captions) {
      if (caption == c) options[group] = c;
    }
    calls.push_back("select " + std::string(caption));
  }
  std::optional<std::string> SelectedOption(Control group) const override {
    return options.at(group);
  }
  void SetTicked(Control, bool value) override {
    if (value != ticked) settings_.Overwrite = value ? 1 : 0;
    ticked = value;
    calls.push_back(value ? "tick" : "untick");
  }
  void SetSpinValue(Control field, int value) override {
    spins[field] = value;
    calls.push_back("spin " + std::to_string(value));
  }
  int SpinValue(Control field) const override { return spins.at(field); }
  std::string EditText(Control edit) const override { return edits.at(edit); }

  std::map<Control, std::string> options{{Control::GpFlusso, "NESSUNO"},
                                         {Control::GpModalita, "KR418"}};
  std::map<Control, int> spins;
  std::map<Control, std::string> edits;
  bool ticked = false;
  std::vector<std::string> calls;

 private:
  static constexpr const char* kFlow[] = {"NESSUNO", "HARDWARE", "SOFTWARE"};
  static constexpr const char* kModes[] = {"KR418", "VO61/VU51", "EMULAZIONE TASTIERA"};
  AppSettings& settings_;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  std::string Exe() const { return dir.File("quorvane"); }
  std::string Ini() const { return dir.File("quorvane.INI"); }
  void WriteIni(std::string_view bytes) const { dir.Write("quorvane.INI", bytes); }
  std::string ReadIni() const { return dir.Read("quorvane.INI"); }

  // Loads expecting a conversion failure; returns its message.
  std::string LoadFailure(AppSettings& s) const {
    try {
      LoadSettings(s, Exe());
    } catch (const AppError& e) {
      return e.what();
    }
    return "no failure";
  }

  TempDir dir;
};

// A record with a value in every field that no load default equals.
AppSettings Marked() {
  AppSettings s;
  s.Porta = 7;
  s.BaudRate = 4800;
  s.Parity = 3;
  s.DataBits = 8;
  s.StopBits = 1;
  s.ControlloFlusso = "old flow";
  s.NomeFile = "old file";
  s.NomeCartella = "old folder";
  s.Overwrite = 5;
  s.Modo = "old mode";
  s.Intercar = s.Record = s.OgniXcar = 11;
  s.Preamble1 = s.Preamble2 = s.Preamble3 = 12;
  s.Postamble1 = s.Postamble2 = s.Postamble3 = 13;
  s.Character1 = s.Character2 = s.Character3 = s.Character4 = s.Character5 = 14;
  s.Substitute1 = s.Substitute2 = s.Substitute3 = s.Substitute4 = s.Substitute5 = 15;
  return s;
}

void ExpectCharacterCodes(const AppSettings& s, int16_t code) {
  for (int16_t v : {s.Preamble1, s.Preamble2, s.Preamble3, s.Postamble1, s.Postamble2, s.Postamble3,
                    s.Character1, s.Character2, s.Character3, s.Character4, s.Character5,
                    s.Substitute1, s.Substitute2, s.Substitute3, s.Substitute4, s.Substitute5}) {
    EXPECT_EQ(v, code);
  }
}

TEST_F(SettingsFileTest, NoFileGivesTheDefaults) {
  AppSettings s = Marked();
  LoadSettings(s, Exe());
  EXPECT_EQ(s.ConfigFilePath, Ini());
  EXPECT_TRUE(s.PortSettingsMissing);
  EXPECT_EQ(s.Porta, 10);
  EXPECT_EQ(s.BaudRate, 1200);
  EXPECT_EQ(s.Parity, 4);
  EXPECT_EQ(s.DataBits, 7);
  EXPECT_EQ(s.StopBits, 2);
  EXPECT_EQ(s.ControlloFlusso, "");
  EXPECT_EQ(s.NomeFile, dir.File("quorvane.Txt"));
  EXPECT_EQ(s.NomeCartella, (dir.Path() / "upload" / "").string());
  EXPECT_EQ(s.Overwrite, 0);
  EXPECT_EQ(s.Modo, "");
  EXPECT_EQ(s.Intercar, 0);
  EXPECT_EQ(s.Record, 0);
  EXPECT_EQ(s.OgniXcar, 0);
  ExpectCharacterCodes(s, -1);
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

using Getter = std::string (*)(const AppSettings&);

struct ValueCase {
  std::string ini;
  Getter field;
  std::string expected;
};

TEST_F(SettingsFileTest, ValuesAreConvertedToTheFieldWidth) {
  const Getter porta = [](const AppSettings& s) { return std::to_string(s.Porta); };
  const Getter baud = [](const AppSettings& s) { return std::to_string(s.BaudRate); };
  const Getter overwrite = [](const AppSettings& s) { return std::to_string(s.Overwrite); };
  const Getter intercar = [](const AppSettings& s) { return std::to_string(s.Intercar); };
  const Getter modo = [](const AppSettings& s) { return s.Modo; };
  const Getter file = [](const AppSettings& s) { return s.NomeFile; };
  const ValueCase cases[] = {
      {"[Port Configuration]\nPorta=65537", porta, "1"},
      {"[Port Configuration]\nPorta=-1", porta, "65535"},
      {"[Port Configuration]\nPorta=+3", porta, "3"},
      {"[Port Configuration]\nPorta=007", porta, "7"},
      {"[Port Configuration]\nBaudRate=2147483647", baud, "2147483647"},
      {"[Port Configuration]\nBaudRate=-2147483648", baud, "-2147483648"},
      {"[File Configuration]\nOverwrite=7", overwrite, "7"},
      {"[File Configuration]\nOverwrite=40000", overwrite, "-25536"},
      {"[Delay Emulation]\nIntercar=  250  ", intercar, "250"},
      {"[Modality]\nModo=kr418", modo, "kr418"},
      {"[File Configuration]\nNomeFile=ERROR", file, dir.File("quorvane.Txt")},
      {"[File Configuration]\nNomeFile=error", file, "error"},
      {"[File Configuration]\nNomeFile=", file, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(c.ini);
    AppSettings s;
    LoadSettings(s, Exe());
    EXPECT_EQ(c.field(s), c.expected);
  }
}

// Values the load cannot take as they are: a character code outside the byte range would be
// written to the data file as another byte (256 as NUL), and a mode of another spelling
// delivers no record. Each is named in a status line at the load.
TEST_F(SettingsFileTest, ValuesThatCannotBeUsedAreReportedAtTheLoad) {
  const std::string unknownMode = " Modalit\xE0 sconosciuta nelle impostazioni: ";
  const std::string rejected = "\" (i record di dati saranno rifiutati)";
  const struct {
    const char* ini;  // besides "Modo=KR418" for a character code
    int16_t AppSettings::*field;
    int16_t expected;
    std::vector<std::string> notes;
  } cases[] = {
      {"[Optional Replacement]\nSubstitute1=256",
       &AppSettings::Substitute1,
       -1,
       {" Impostazione Substitute1=256 fuori intervallo (-1..255): nessun carattere"}},
      {"[Optional Replacement]\nCharacter5=-2",
       &AppSettings::Character5,
       -1,
       {" Impostazione Character5=-2 fuori intervallo (-1..255): nessun carattere"}},
      {"[Terminal Configuration]\nPostamble3=65549",
       &AppSettings::Postamble3,
       -1,
       {" Impostazione Postamble3=65549 fuori intervallo (-1..255): nessun carattere"}},
      {"[Terminal Configuration]\nPreamble1=255", &AppSettings::Preamble1, 255, {}},
      {"[Terminal Configuration]\nPreamble2=-1", &AppSettings::Preamble2, -1, {}},
      {"[Optional Replacement]\nSubstitute2=0", &AppSettings::Substitute2, 0, {}},
      {"[Modality]\nModo=kr418", nullptr, 0, {unknownMode + "\"kr418" + rejected}},
      {"[Modality]\nModo=Emulazione Tastiera",
       nullptr,
       0,
       {unknownMode + "\"Emulazione Tastiera" + rejected}},
      // The file's UTF-8 text is shown in the status line's Windows-1252.
      {"[Modality]\nModo=Modalit\xC3\xA0", nullptr, 0, {unknownMode + "\"Modalit\xE0" + rejected}},
      {"[Modality]\nModo=VO61/VU51", nullptr, 0, {}},
      {"[Modality]\nModo=EMULAZIONE TASTIERA", nullptr, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteIni(std::string(c.field ? "[Modality]\nModo=KR418\n" : "") + c.ini);
    AppSettings s;
    EXPECT_EQ(LoadSettings(s, Exe()), c.notes);
    if (c.field) {
      EXPECT_EQ(s.*c.field, c.expected);
    }
  }
  // No [Modality] section at all: no mode, said at once.
  WriteIni("[Port Configuration]\nPorta=1\n");
  AppSettings s;
  EXPECT_EQ(LoadSettings(s, Exe()), std::vector<std::string>{unknownMode + "\"" + rejected});
}

// A first start has no mode yet: nothing is "unknown", the window says what to do instead.
TEST_F(SettingsFileTest, AFirstStartWithoutAFileNamesNoUnknownMode) {
  AppSettings s;
  EXPECT_EQ(LoadSettings(s, Exe()), std::vector<std::string>{});
  WriteIni("[Modality]\n");
  EXPECT_EQ(LoadSettings(s, Exe()).size(), 1u) << "a file without a mode is still named";
}

struct FailureCase {
  const char* value;  // of "Parity", the third key
  const char* message;
};

TEST_F(SettingsFileTest, ConversionFailureStopsTheLoadAtThatKey) {
  const FailureCase cases[] = {
      {"x", "'x' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
      {"error", "'error' is not a valid integer value"},
      {"2147483648", "'2147483648' is not a valid integer value"},
      {"0x10", "'0x10' is not a valid integer value"},
      {"1 2", "'1 2' is not a valid integer value"},
      {"+-1", "'+-1' is not a valid integer value"},
      // The file's text is shown as the paths in it are, not byte by byte as Windows-1252.
      {"D\xC3\xA0ti\xE2\x82\xAC", "'D\xE0ti\x80' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteIni(std::string("[Port Configuration]\nPorta=3\nBaudRate=9600\nParity=") + c.value +
             "\nDataBits=8\n[Modality]\nModo=KR418\n");
    AppSettings s = Marked();
    EXPECT_EQ(LoadFailure(s), c.message);
    EXPECT_EQ(s.Porta, 3);
    EXPECT_EQ(s.BaudRate, 9600);
    EXPECT_EQ(s.Parity, 3);
    EXPECT_EQ(s.DataBits, 8);
    EXPECT_EQ(s.Modo, "old mode");
    EXPECT_EQ(s.NomeFile, "old file");
    EXPECT_EQ(s.Substitute5, 15);
  }
}

TEST_F(SettingsFileTest, EmptyPortaLeavesEveryFieldAsItWas) {
  WriteIni("[Port Configuration]\nPorta=\nBaudRate=9600\n");
  AppSettings s = Marked();
  EXPECT_EQ(LoadFailure(s), "'' is not a valid integer value");
  EXPECT_EQ(s.Porta, 7);
  EXPECT_EQ(s.BaudRate, 4800);
  EXPECT_FALSE(s.PortSettingsMissing);
  EXPECT_EQ(s.ConfigFilePath, Ini());
}

TEST_F(SettingsFileTest, FreshStartSavedFromTheDialog) {
  AppSettings s;
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);
  controls.edits = {{Control::EdNomeFile, s.NomeFile}, {Control::EdNomeCartella, s.NomeCartella}};
  SaveSettings(s, controls);

  const std::string folder = (dir.Path() / "").string();
  EXPECT_EQ(ReadIni(),
            test::WithNewFileLineEnds(
                "[Port Configuration]\nPorta=10\nBaudRate=1200\nParity=4\nDataBits=7\nStopBits=2\n"
                "ControlloFlusso=NESSUNO\n"
                "[File Configuration]\nNomeFile=" +
                folder + "quorvane.Txt\nNomeCartella=" + (dir.Path() / "upload" / "").string() +
                "\nOverwrite=0\n"
                "[Modality]\nModo=KR418\n"
                "[Delay Emulation]\nIntercar=0\nRecord=0\nOgniXcar=2500\n"
                "[Terminal Configuration]\nPreamble1=-1\nPreamble2=-1\nPreamble3=-1\n"
                "Postamble1=-1\nPostamble2=-1\nPostamble3=-1\n"
                "[Optional Replacement]\nCharacter1=-1\nCharacter2=-1\nCharacter3=-1\n"
                "Character4=-1\nCharacter5=-1\nSubstitute1=-1\nSubstitute2=-1\nSubstitute3=-1\n"
                "Substitute4=-1\nSubstitute5=-1\n"));
  EXPECT_EQ(s.ControlloFlusso, "NESSUNO");
  EXPECT_EQ(s.Modo, "KR418");
  EXPECT_EQ(s.OgniXcar, 2500);
}

TEST_F(SettingsFileTest, DialogLoadFeedsTheControlsInKeyOrder) {
  WriteIni(
      "[Port Configuration]\nPorta=2\nControlloFlusso=SOFTWARE\n"
      "[File Configuration]\nOverwrite=7\n"
      "[Modality]\nModo=kr418\n"
      "[Delay Emulation]\nIntercar=5\nRecord=6\n"
      "[Optional Replacement]\nSubstitute5=65\n");
  AppSettings s = Marked();
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);

  const std::vector<std::string> expected{
      "select SOFTWARE", "tick",    "select kr418", "spin 5",  "spin 6",  "spin 2500",
      "spin -1",         "spin -1", "spin -1",      "spin -1", "spin -1", "spin -1",
      "spin -1",         "spin -1", "spin -1",      "spin -1", "spin -1", "spin -1",
      "spin -1",         "spin -1", "spin -1",      "spin 65"};
  EXPECT_EQ(controls.calls, expected);
  // Flow and mode only select; the check box handler turns 7 into 1.
  EXPECT_EQ(s.ControlloFlusso, "old flow");
  EXPECT_EQ(s.Modo, "old mode");
  EXPECT_EQ(controls.options[Control::GpFlusso], "SOFTWARE");
  EXPECT_EQ(controls.options[Control::GpModalita], "KR418");
  EXPECT_EQ(s.Overwrite, 1);
  EXPECT_EQ(s.OgniXcar, 2500);
  EXPECT_EQ(s.Porta, 2);

  // The main window's load of the same file keeps the absent OgniXcar at 0.
  LoadSettings(s, Exe());
  EXPECT_EQ(s.OgniXcar, 0);
  EXPECT_EQ(s.Overwrite, 7);
  EXPECT_EQ(s.Modo, "kr418");
}

TEST_F(SettingsFileTest, DialogLoadFailureLeavesLaterControlsAlone) {
  WriteIni("[Delay Emulation]\nIntercar=5\nRecord=abc\n");
  AppSettings s = Marked();
  FakeControls controls(s);
  EXPECT_THROW(LoadDialogSettings(s, Exe(), controls), AppError);
  const std::vector<std::string> expected{"select ", "untick", "select ", "spin 5"};
  EXPECT_EQ(controls.calls, expected);
  EXPECT_EQ(s.Record, 11);
}

TEST_F(SettingsFileTest, PortSettingsMissingOutlivesASave) {
  WriteIni("[Port Configuration]\nBaudRate=9600\n");
  AppSettings s;
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);
  EXPECT_TRUE(s.PortSettingsMissing);
  s.Porta = 3;
  controls.edits = {{Control::EdNomeFile, "f"}, {Control::EdNomeCartella, "d/"}};
  SaveSettings(s, controls);
  LoadSettings(s, Exe());
  EXPECT_EQ(s.Porta, 3);
  EXPECT_EQ(s.BaudRate, 9600);
  EXPECT_TRUE(s.PortSettingsMissing);
}

TEST_F(SettingsFileTest, SaveKeepsCommentsForeignSectionsAndLineEnds) {
  WriteIni(
      "; Quorvane settings\r\n"
      "[Port Configuration]\r\nPorta = 1\r\nBaudRate=9600\r\nExtra=keep me\r\n\r\n"
      "[Device Map]\r\nCOM3=/dev/ttyUSB0\r\n\r\n"
      "[modality]\r\nmodo=KR418\r\n");
  AppSettings s;
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);
  s.Porta = 3;
  controls.options[Control::GpModalita] = "VO61/VU51";
  controls.spins[Control::spPre1] = 13;
  controls.edits = {{Control::EdNomeFile, "/data/in.txt"}, {Control::EdNomeCartella, "/out/"}};
  SaveSettings(s, controls);

  std::string expected;
  for (const char* line : {"; Quorvane settings",
                           "[Port Configuration]",
                           "Porta = 3",
                           "BaudRate=9600",
                           "Extra=keep me",
                           "Parity=4",
                           "DataBits=7",
                           "StopBits=2",
                           "ControlloFlusso=NESSUNO",
                           "",
                           "[Device Map]",
                           "COM3=/dev/ttyUSB0",
                           "",
                           "[modality]",
                           "modo=VO61/VU51",
                           "[File Configuration]",
                           "NomeFile=/data/in.txt",
                           "NomeCartella=/out/",
                           "Overwrite=0",
                           "[Delay Emulation]",
                           "Intercar=0",
                           "Record=0",
                           "OgniXcar=2500",
                           "[Terminal Configuration]",
                           "Preamble1=13",
                           "Preamble2=-1",
                           "Preamble3=-1",
                           "Postamble1=-1",
                           "Postamble2=-1",
                           "Postamble3=-1",
                           "[Optional Replacement]",
                           "Character1=-1",
                           "Character2=-1",
                           "Character3=-1",
                           "Character4=-1",
                           "Character5=-1",
                           "Substitute1=-1",
                           "Substitute2=-1",
                           "Substitute3=-1",
                           "Substitute4=-1",
                           "Substitute5=-1"}) {
    expected.append(line).append("\r\n");
  }
  EXPECT_EQ(ReadIni(), expected);

  AppSettings again;
  LoadSettings(again, Exe());
  EXPECT_EQ(again.Porta, 3);
  EXPECT_EQ(again.Modo, "VO61/VU51");
  EXPECT_EQ(again.Preamble1, 13);
  EXPECT_EQ(again.NomeCartella, "/out/");
  EXPECT_FALSE(again.PortSettingsMissing);
}

// A file the Windows profile functions wrote is UTF-16: it is read whole, and the dialog's save
// keeps it UTF-16 (8-bit lines appended to it would be lost to every Windows reader), with the
// Cyrillic folder the user typed.
TEST_F(SettingsFileTest, Utf16FileIsReadAndSavedAsUtf16) {
  std::string utf16 = "\xFF\xFE";
  for (char c :
       std::string_view("[Port Configuration]\r\nPorta=3\r\n[Modality]\r\nModo=VO61/VU51\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  WriteIni(utf16);
  AppSettings s;
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);
  EXPECT_EQ(s.Porta, 3);
  EXPECT_FALSE(s.PortSettingsMissing);
  EXPECT_EQ(controls.options[Control::GpModalita], "VO61/VU51");

  const std::string cyrillic = "C:\\\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C\\";  // C:\Путь\ in UTF-8
  controls.edits = {{Control::EdNomeFile, "C:\\dati.txt"}, {Control::EdNomeCartella, cyrillic}};
  SaveSettings(s, controls);

  const std::string saved = ReadIni();
  EXPECT_TRUE(saved.starts_with(
      utf16.substr(0, 2 + 2 * std::string_view("[Port Configuration]\r\nPorta=3\r\n").size())))
      << "the file was not kept";
  EXPECT_EQ(saved.size() % 2, 0u);
  EXPECT_NE(saved.find(std::string("\x1F\x04\x43\x04\x42\x04\x4C\x04", 8)), std::string::npos)
      << "the folder is not in the file as UTF-16";
  AppSettings again;
  EXPECT_EQ(LoadSettings(again, Exe()), std::vector<std::string>{});
  EXPECT_EQ(again.Porta, 3);
  EXPECT_EQ(again.Modo, "VO61/VU51");
  EXPECT_EQ(again.NomeCartella, cyrillic);
  EXPECT_EQ(again.OgniXcar, 2500);
}

TEST_F(SettingsFileTest, RefusedSaveReportsThePath) {
  AppSettings s;
  FakeControls controls(s);
  LoadDialogSettings(s, Exe(), controls);
  std::filesystem::create_directory(Ini());  // a folder where the file should be
  controls.edits = {{Control::EdNomeFile, "/new/file"}, {Control::EdNomeCartella, "/new/"}};
  try {
    SaveSettings(s, controls);
    ADD_FAILURE() << "save was not refused";
  } catch (const AppError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + Ini());
  }
  // The edits are taken before the first write.
  EXPECT_EQ(s.NomeFile, "/new/file");
  EXPECT_EQ(s.NomeCartella, "/new/");
}

}  // namespace
}  // namespace qv
