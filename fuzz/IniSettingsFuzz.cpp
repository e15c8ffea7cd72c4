// The settings load on an arbitrary configuration file, then keys rewritten in it.
//
// The input is the whole file, in whatever encoding, written beside a fake executable in a
// private folder. The load either succeeds or stops with the conversion error AppError;
// anything else (a crash, another exception, a value longer than the reader's limit of
// characters) is a fault. Then "Porta" is rewritten the way the save writes it, and a folder
// in Cyrillic is written, which many files' encodings cannot hold: each must read back as
// written, and keys elsewhere in the file, in their own section and in others, must read
// exactly as before.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "common/Errors.h"
#include "config/IniFile.h"
#include "config/SettingsFile.h"

namespace qv::fuzz {
namespace {

// A private folder for the whole run, with the fake executable's path in it.
const std::string& FakeExecutable() {
  static const std::string exe = [] { return PrivateFolder("ini") + "/quorvane"; }();
  return exe;
}

struct Key {
  const char* section;
  const char* name;
};

// Keys the rewrite of "Porta" must leave alone: its neighbours, later sections, and a
// section the program does not own.
constexpr std::array<Key, 5> kUntouched{{{"Port Configuration", "BaudRate"},
                                         {"Port Configuration", "StopBits"},
                                         {"File Configuration", "NomeFile"},
                                         {"Modality", "Modo"},
                                         {"Device Map", "COM1"}}};

constexpr size_t kMaxValue = 2047;

// Characters of UTF-8 text: the bytes that are not continuation bytes.
size_t Characters(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

// "C:\Путь\" in UTF-8: no Windows-1252 file can hold it.
constexpr const char* kCyrillicFolder = "C:\\\xD0\x9F\xD1\x83\xD1\x82\xD1\x8C\\";

void CheckUntouched(const IniFile& file, const std::array<std::string, kUntouched.size()>& before) {
  for (size_t i = 0; i < kUntouched.size(); ++i) {
    FUZZ_CHECK(file.ReadString(kUntouched[i].section, kUntouched[i].name, "ERROR") == before[i]);
  }
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  const std::string& exe = FakeExecutable();
  const std::string ini = exe + ".INI";
  WriteAll(ini, data, size);

  const ConfigEnvironment beside{[](const char*) { return std::nullopt; },
                                 [](const std::string&) { return true; }};
  AppSettings settings;
  try {
    LoadSettings(settings, exe, beside);
    FUZZ_CHECK(Characters(settings.ControlloFlusso) <= kMaxValue);
    FUZZ_CHECK(Characters(settings.NomeFile) <= kMaxValue);
    FUZZ_CHECK(Characters(settings.NomeCartella) <= kMaxValue);
    FUZZ_CHECK(Characters(settings.Modo) <= kMaxValue);
  } catch (const AppError&) {
    // A value that is not an integer: an expected outcome of a hand-edited file.
  }
  FUZZ_CHECK(settings.ConfigFilePath == ini);

  IniFile file(ini);
  std::array<std::string, kUntouched.size()> before;
  for (size_t i = 0; i < kUntouched.size(); ++i) {
    before[i] = file.ReadString(kUntouched[i].section, kUntouched[i].name, "ERROR");
  }
  file.WriteString("Port Configuration", "Porta", "5");
  FUZZ_CHECK(file.ReadString("Port Configuration", "Porta", "ERROR") == "5");
  CheckUntouched(file, before);
  file.WriteString("File Configuration", "NomeCartella", kCyrillicFolder);
  FUZZ_CHECK(file.ReadString("File Configuration", "NomeCartella", "ERROR") == kCyrillicFolder);
  FUZZ_CHECK(file.ReadString("Port Configuration", "Porta", "ERROR") == "5");
  CheckUntouched(file, before);
  return 0;
}
