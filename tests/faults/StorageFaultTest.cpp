// The disk under the data file or the configuration file fills up or turns read-only while the
// program runs. Root writes through file modes, so the faults come from a small file system of
// the test's own; where no test may mount one, the cases are skipped and say why (a path
// that is a folder, the other way to refuse root a write, is in the configuration's own tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SmallDisk.h"
#include "UnflushableDisk.h"
#include "common/Errors.h"
#include "config/IniFile.h"
#include "support/LinkFixture.h"
#include "support/ProtocolCases.h"
#include "support/TempDir.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

std::string Record(std::string_view data) {
  int sum = 0;
  for (const char c : data) sum += static_cast<unsigned char>(c);
  return Frame("@1" + std::to_string(data.size())) + Frame("@3" + std::to_string(sum)) +
         Frame("@2" + std::string(data));
}

// Sends one record; the replies so far.
const std::string& Deliver(LinkFixture& f, std::string_view data) {
  const size_t before = f.far.Received().size();
  f.far.Send(Record(data));
  f.Settle(before + 1);
  return f.far.Received();
}

enum class Fault { Full, ReadOnly };

void Inject(const SmallDisk& disk, Fault fault) {
  if (fault == Fault::Full)
    disk.Fill();
  else
    disk.SetReadOnly(true);
}

void Clear(const SmallDisk& disk, Fault fault) {
  if (fault == Fault::Full)
    disk.Free();
  else
    disk.SetReadOnly(false);
}

// Names on the disk other than `kept` and the disk's own filler: a new file of a replacing
// write that was left behind.
std::vector<std::string> Strays(const SmallDisk& disk, std::string_view kept) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != kept && name != "filler") names.push_back(name);
  }
  return names;
}

// A record gets "o" only once it is in the data file. The one that meets the fault gets "k",
// a status line and its box, and leaves no partial bytes behind for the next record to be
// glued to; once the disk is usable again the terminal's resend is stored. A replacing write
// (Overwrite) that fails keeps the last acknowledged record whole: the file must never be
// emptied before its successor is safely written.
TEST(StorageFault, DataFileDiskFullOrReadOnly) {
  // Larger than the room left in the file's last page, so a full disk takes part of it.
  const std::string big(6000, 'x');
  const std::string pathMessage =
      "Errore in fase di scrittura file ({file}) Controllare correttezza percorso";
  const struct {
    const char* name;
    Fault fault;
    int16_t overwrite;
    std::vector<std::string> errors;  // "{file}" is the data file
    std::vector<std::string> messages;
  } cases[] = {
      {"disk full", Fault::Full, 0, {"No space left on device ({file})"}, {}},
      {"folder read-only", Fault::ReadOnly, 0, {}, {pathMessage}},
      {"overwrite, disk full", Fault::Full, 1, {"No space left on device ({file})"}, {}},
      {"overwrite, folder read-only", Fault::ReadOnly, 1, {}, {pathMessage}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto disk = SmallDisk::Make(64 * 1024);
    if (!disk) GTEST_SKIP() << SmallDisk::Why();
    const std::string file = (disk->Path() / "dati.txt").string();
    AppSettings settings = DefaultSettings(file);
    settings.Overwrite = c.overwrite;
    LinkFixture f(settings);
    EXPECT_EQ(Deliver(f, "primo;1\r\n"), "o");
    Inject(*disk, c.fault);
    EXPECT_EQ(Deliver(f, big), "ok");
    EXPECT_EQ(f.ui.errors, WithPath(c.errors, file));
    EXPECT_EQ(f.ui.messages, WithPath(c.messages, file));
    const std::string why = c.errors.empty() ? c.messages.front() : c.errors.front();
    EXPECT_EQ(f.ui.status.back(), WithPath({" Dati non memorizzati: " + why}, file).front());
    EXPECT_TRUE(ReadFileBytes(file) == "primo;1\r\n") << ReadFileBytes(file).size() << " bytes";
    EXPECT_EQ(Strays(*disk, "dati.txt"), std::vector<std::string>{});
    Clear(*disk, c.fault);
    EXPECT_EQ(Deliver(f, big), "oko");
    const std::string stored = c.overwrite != 0 ? big : "primo;1\r\n" + big;
    EXPECT_TRUE(ReadFileBytes(file) == stored) << ReadFileBytes(file).size();
  }
}

// A disk that takes the write into its cache and then fails to store it: the record must get
// "k", since "o" tells the terminal to drop a record the next power cut would take, and the
// status line must say why. The last record answered "o" stays, and nothing of the refused one
// is left to be stored twice when the terminal sends it again.
TEST(StorageFault, FlushThatFailsAnswersK) {
  const std::string big(6000, 'x');
  for (const int16_t overwrite : {0, 1}) {
    SCOPED_TRACE(overwrite != 0 ? "replacing" : "appending");
    const auto disk = UnflushableDisk::Make();
    if (!disk) GTEST_SKIP() << UnflushableDisk::Why();
    const std::string file = (disk->Path() / "dati.txt").string();
    AppSettings settings = DefaultSettings(file);
    settings.Overwrite = overwrite;
    LinkFixture f(settings);
    EXPECT_EQ(Deliver(f, "primo;1\r\n"), "o");
    disk->Starve();
    EXPECT_EQ(Deliver(f, big), "ok");
    ASSERT_EQ(f.ui.errors.size(), 1u);
    EXPECT_TRUE(f.ui.errors.front().ends_with(" (" + file + ")")) << f.ui.errors.front();
    EXPECT_EQ(f.ui.status.back(), " Dati non memorizzati: " + f.ui.errors.front());
    EXPECT_TRUE(ReadFileBytes(file) == "primo;1\r\n") << ReadFileBytes(file).size() << " bytes";
  }
}

// The terminal keeps sending records onto a small disk until it is full: every record answered
// "o" is in the file, each "k" is logged with its reason, and no success is logged for a record
// that was not stored.
TEST(StorageFault, EveryAcknowledgedRecordIsOnTheFullDisk) {
  const auto disk = SmallDisk::Make(64 * 1024);
  if (!disk) GTEST_SKIP() << SmallDisk::Why();
  const std::string file = (disk->Path() / "dati.txt").string();
  LinkFixture f(DefaultSettings(file));
  std::string stored;
  std::string record;
  for (int i = 0; i < 15; ++i) {
    record = "record " + std::to_string(i) + ";" + std::string(7000, 'a' + i) + "\r\n";
    const std::string replies = Deliver(f, record);
    if (replies.back() == 'o') stored += record;
  }
  const std::string& replies = f.far.Received();
  const auto oks = std::count(replies.begin(), replies.end(), 'o');
  const auto refused = std::count(replies.begin(), replies.end(), 'k');
  EXPECT_GT(refused, 0) << "the disk never filled";
  EXPECT_TRUE(ReadFileBytes(file) == stored) << ReadFileBytes(file).size() << " bytes";
  EXPECT_EQ(std::count(f.ui.status.begin(), f.ui.status.end(), " Dati Arrivati Correttamente"),
            oks);
  EXPECT_EQ(std::count_if(f.ui.status.begin(), f.ui.status.end(),
                          [](const std::string& line) {
                            return line.starts_with(" Dati non memorizzati: ");
                          }),
            refused);
}

// A settings save that the disk refuses names the file, and the file keeps every key it had:
// the whole configuration must survive, and no key of the refused save may be half in it.
TEST(StorageFault, ConfigurationSaveRefusedKeepsTheFile) {
  // Just under one page, so the save's longer value needs a page the full disk has not got.
  std::string ini = "[Port Configuration]\r\nPorta=1\r\nBaudRate=9600\r\n[Device Map]\r\n";
  for (int i = 0; ini.size() < 4000; ++i) ini += "; note " + std::to_string(i) + "\r\n";
  ini += "[File Configuration]\r\nNomeFile=C:\\dati.txt\r\n";
  for (const Fault fault : {Fault::Full, Fault::ReadOnly}) {
    SCOPED_TRACE(fault == Fault::Full ? "disk full" : "read-only");
    const auto disk = SmallDisk::Make(64 * 1024);
    if (!disk) GTEST_SKIP() << SmallDisk::Why();
    const auto path = disk->Path() / "quorvane.INI";
    WriteFileBytes(path, ini);
    Inject(*disk, fault);
    IniFile file(path.string());
    try {
      // A save of several keys (as the settings dialog's): none of them, or all.
      file.WriteStrings({{"Port Configuration", "Porta", "2"},
                         {"File Configuration", "NomeFile", std::string(200, 'd')}});
      ADD_FAILURE() << "the save was not refused";
    } catch (const AppError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
    EXPECT_TRUE(ReadFileBytes(path) == ini) << "the configuration was damaged";
    EXPECT_EQ(Strays(*disk, "quorvane.INI"), std::vector<std::string>{});
    Clear(*disk, fault);
    file.WriteString("Port Configuration", "Porta", "2");
    EXPECT_EQ(file.ReadString("Port Configuration", "Porta", "ERROR"), "2");
    EXPECT_EQ(file.ReadString("File Configuration", "NomeFile", "ERROR"), "C:\\dati.txt");
  }
}

}  // namespace
}  // namespace qv::test
