#include "config/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "NewFileLineEnds.h"
#include "common/Errors.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;
using namespace std::string_literals;

struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
};

TEST(IniFileRead, FindsTrimmedValuesOrTheFallback) {
  const std::string longValue(3000, 'x');
  const ReadCase cases[] = {
      {"plain", "[S]\nk=v\n", "S", "k", "v"},
      {"blanks around value", "[S]\nk= \t v a l \t \n", "S", "k", "v a l"},
      {"blanks around names", "  [ S ]  \n  k  =v\n", "S", "k", "v"},
      {"names ignore case", "[Port Configuration]\nPORTA=3\n", "port CONFIGURATION", "Porta", "3"},
      {"empty value", "[S]\nk=\n", "S", "k", ""},
      {"value keeps later equals signs", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"crlf line ends", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"no final line end", "[S]\nk=v", "S", "k", "v"},
      {"file cut after the CR of its last line end", "[S]\r\nk=9600\r", "S", "k", "9600"},
      {"first of repeated keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
      {"first of repeated sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
      {"value capped", "[S]\nk=" + longValue + "\n", "S", "k", std::string(2047, 'x')},
      {"binary junk around", "\x00\xff\x01junk\n[S]\n\xfe\nk=v\n\x80"s, "S", "k", "v"},
      {"missing key", "[S]\nother=v\n", "S", "k", "ERROR"},
      {"missing section", "[T]\nk=v\n", "S", "k", "ERROR"},
      {"key of the next section", "[S]\n[T]\nk=v\n", "S", "k", "ERROR"},
      {"key before any section", "k=v\n[S]\n", "S", "k", "ERROR"},
      {"commented out", "[S]\n;k=v\n", "S", "k", "ERROR"},
      {"header without bracket is no section", "[S\nk=v\n", "S", "k", "ERROR"},
      // Saved by a Windows editor: the mark would otherwise hide the first section.
      {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
      {"byte-order mark only at the start counts", "[T]\n\xEF\xBB\xBF[S]\nk=v\n", "S", "k",
       "ERROR"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("a.INI", c.content);
    EXPECT_EQ(IniFile(dir.File("a.INI")).ReadString(c.section, c.key, "ERROR"), c.expected);
  }
}

TEST(IniFileRead, UnreadablePlacesGiveTheFallback) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "folder");
  for (const std::string& path :
       {dir.File("missing.INI"), dir.File("folder"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(IniFile(path).ReadString("S", "k", "ERROR"), "ERROR");
    EXPECT_TRUE(IniFile(path).ReadSection("S").empty());
  }
}

TEST(IniFileRead, SectionListsKeysInFileOrder) {
  TempDir dir;
  dir.Write("a.INI",
            "[Device Map]\nCOM2 = /dev/ttyUSB1\n; spare\nCOM1=/dev/ttyUSB0\ncom2=x\n[S]\nk=v\n");
  const std::vector<std::pair<std::string, std::string>> expected{{"COM2", "/dev/ttyUSB1"},
                                                                  {"COM1", "/dev/ttyUSB0"}};
  EXPECT_EQ(IniFile(dir.File("a.INI")).ReadSection("device map"), expected);
}

struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(IniFileWrite, ChangesOnlyTheLineItMust) {
  const WriteCase cases[] = {
      {"new file", "", "S", "k", "v", test::WithNewFileLineEnds("[S]\nk=v\n")},
      {"replace in place", "; top\n[S]\na=1\nk=old\nb=2\n", "S", "k", "new",
       "; top\n[S]\na=1\nk=new\nb=2\n"},
      {"replace keeps names as written", "[port configuration]\nPORTA=3\n", "Port Configuration",
       "Porta", "10", "[port configuration]\nPORTA=10\n"},
      {"replace keeps the layout around equals", "[S]\n  k =  old  \n", "S", "k", "new",
       "[S]\n  k =  new\n"},
      {"replace with empty", "[S]\nk=old\n", "S", "k", "", "[S]\nk=\n"},
      {"missing key ends its section", "[S]\na=1\n\n[T]\nb=2\n", "S", "k", "v",
       "[S]\na=1\nk=v\n\n[T]\nb=2\n"},
      {"missing key before the next section's comment", "[S]\na=1\n; about T\n[T]\n", "S", "k", "v",
       "[S]\na=1\nk=v\n; about T\n[T]\n"},
      {"missing key in an empty section", "[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\n[T]\n"},
      {"missing key after a last line without line end", "[S]\na=1", "S", "k", "v",
       "[S]\na=1\nk=v\n"},
      {"missing section after a last line without line end", "[T]\nb=2", "S", "k", "v",
       "[T]\nb=2\n[S]\nk=v\n"},
      // Another key's value must read the same after the write as before it.
      {"missing key after a last line cut after its CR", "[S]\r\na=1\r", "S", "k", "v",
       "[S]\r\na=1\r\nk=v\r\n"},
      {"key before a last line cut after its CR", "[S]\nk=1\n[T]\nb=2\r", "S", "k", "3",
       "[S]\nk=3\n[T]\nb=2\r"},
      {"crlf file stays crlf", "[S]\r\na=1\r\n\r\n[T]\r\n", "S", "k", "v",
       "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\n"},
      {"crlf replace", "[S]\r\nk=1\r\n", "S", "k", "2", "[S]\r\nk=2\r\n"},
      {"crlf new section", "[T]\r\nb=2\r\n", "S", "k", "v", "[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
      {"first of repeated sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "3", "[S]\nk=3\n[S]\nk=2\n"},
      {"junk and foreign sections untouched", "\x00\xff junk\n[Device Map]\nCOM1=/dev/ttyUSB0\n"s,
       "S", "k", "v", "\x00\xff junk\n[Device Map]\nCOM1=/dev/ttyUSB0\n[S]\nk=v\n"s},
      // A value cannot carry lines of its own into the file.
      {"line break ends the value", "[S]\nk=1\n", "S", "k", "a\n[Port Configuration]\nPorta=1",
       "[S]\nk=a\n"},
      {"byte-order mark kept, key replaced", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "2",
       "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
      {"byte-order mark kept, key added to the first section", "\xEF\xBB\xBF[S]\r\na=1\r\n", "S",
       "k", "v", "\xEF\xBB\xBF[S]\r\na=1\r\nk=v\r\n"},
      {"byte-order mark alone, section added", "\xEF\xBB\xBF", "S", "k", "v",
       test::WithNewFileLineEnds("\xEF\xBB\xBF[S]\nk=v\n")},
      {"one line without a line end takes the platform's", "[S]", "S", "k", "v",
       test::WithNewFileLineEnds("[S]\nk=v\n")},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.Path() / "a.INI");
    if (!c.before.empty()) dir.Write("a.INI", c.before);
    IniFile(dir.File("a.INI")).WriteString(c.section, c.key, c.value);
    EXPECT_EQ(dir.Read("a.INI"), c.after);
  }
}

TEST(IniFileWrite, WrittenValueReadsBack) {
  TempDir dir;
  IniFile ini(dir.File("a.INI"));
  const std::string cp1252Path = "/home/u/Citt\xE0/dati.Txt";
  ini.WriteString("File Configuration", "NomeFile", cp1252Path);
  ini.WriteString("File Configuration", "NomeFile", "  " + cp1252Path + "  ");
  EXPECT_EQ(ini.ReadString("file configuration", "nomefile", "ERROR"), cp1252Path);
}

TEST(IniFileWrite, RefusedWriteNamesThePath) {
  TempDir dir;
  dir.Write("plain", "not a folder");
  std::filesystem::create_directory(dir.Path() / "folder.INI");
  for (const std::string& path :
       {dir.File("plain") + "/a.INI", dir.File("folder.INI"), std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    try {
      IniFile(path).WriteString("S", "k", "v");
      ADD_FAILURE() << "write was not refused";
    } catch (const AppError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
  }
}

}  // namespace
}  // namespace qv
