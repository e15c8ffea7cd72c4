// The configuration file in the encodings Windows programs write it in: each is read as what it
// is, and each write leaves exactly the bytes it should on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/IniEncoding.h"
#include "config/IniFile.h"
#include "support/BuildPlatform.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using test::TempDir;
using namespace std::string_literals;

std::string Utf8(std::u8string_view text) { return {text.begin(), text.end()}; }

// The test's own serialisations, from the compiler's UTF-16 literals: independent of the code
// under test.
std::string Utf16(std::u16string_view text, bool littleEndian) {
  std::string out;
  for (char16_t unit : text) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out += littleEndian ? low : high;
    out += littleEndian ? high : low;
  }
  return out;
}

// Only the few characters these tests use beyond ASCII.
std::string Cp1252(std::u16string_view text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit == u'\u20AC') {
      out += '\x80';
    } else {
      EXPECT_LT(unit, 0x100) << "no cp1252 byte in this test for U+" << std::hex << +unit;
      out += static_cast<char>(unit);
    }
  }
  return out;
}

std::u16string Lines(const std::vector<std::u16string>& lines, std::u16string_view eol) {
  std::u16string text;
  for (const std::u16string& line : lines) text.append(line).append(eol);
  return text;
}

// One way a file can be stored: the bytes its text becomes, mark included.
struct Encoding {
  const char* name;
  std::function<std::string(std::u16string_view)> bytesOf;
  std::u16string_view eol;
  bool holdsCyrillic;
};

std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    const size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    std::string sequence(length, '\0');
    for (size_t k = length - 1; k > 0; --k, cp >>= 6)
      sequence[k] = static_cast<char>(0x80 | (cp & 0x3F));
    sequence[0] = static_cast<char>(length == 1 ? cp : ((0xF0u << (4 - length)) & 0xFF) | cp);
    out += sequence;
  }
  return out;
}

std::string Utf8WithMark(std::u16string_view text) { return "\xEF\xBB\xBF" + Utf8Of(text); }

const Encoding kEncodings[] = {
    {"Windows-1252, CRLF", Cp1252, u"\r\n", false},
    {"UTF-8 without a mark, LF", Utf8Of, u"\n", true},
    {"UTF-8 with a mark, CRLF", Utf8WithMark, u"\r\n", true},
    {"UTF-16 LE with a mark, CRLF",
     [](std::u16string_view t) { return "\xFF\xFE" + Utf16(t, true); }, u"\r\n", true},
    {"UTF-16 BE with a mark, LF",
     [](std::u16string_view t) { return "\xFE\xFF" + Utf16(t, false); }, u"\n", true},
};

// The users' own file: a data file in a folder with accented letters and the euro sign.
const std::u16string kDataFile = u"C:\\Dati utente\\\u00E0\u00FC\u20AC dati.txt";
const std::u16string kCyrillicFolder = u"C:\\\u041F\u0443\u0442\u044C\\";
// A character beyond the 16-bit range (a surrogate pair in UTF-16, four bytes in UTF-8).
const std::u16string kFarFolder = u"C:\\\U0001F4C1\\";

std::vector<std::u16string> Before() {
  return {u"; settings",  u"[File Configuration]", u"NomeFile=" + kDataFile,
          u"Overwrite=0", u"[Modality]",           u"Modo=KR418"};
}

class IniFileEncoding : public ::testing::Test {
 protected:
  std::string Path() const { return dir.File("quorvane.INI"); }
  std::string Read(const char* section, const char* key) const {
    return IniFile(Path()).ReadString(section, key, "ERROR");
  }
  TempDir dir;
};

TEST_F(IniFileEncoding, EachEncodingIsReadAsWhatItIs) {
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    dir.Write("quorvane.INI", e.bytesOf(Lines(Before(), e.eol)));
    EXPECT_EQ(Read("File Configuration", "NomeFile"), Utf8Of(kDataFile));
    EXPECT_EQ(Read("modality", "modo"), "KR418");
  }
}

struct Operation {
  const char* name;
  const char* section;
  const char* key;
  std::u16string value;
  std::vector<std::u16string> after;  // the lines of the file after the write
  bool needsCyrillic;                 // the value does not fit in Windows-1252
};

TEST_F(IniFileEncoding, WritesKeepTheEncodingAndLineEndsOrTurnToUtf8) {
  std::vector<std::u16string> rewritten = Before();
  rewritten[3] = u"Overwrite=1";
  std::vector<std::u16string> added = Before();
  added.insert(added.begin() + 4, u"NomeCartella=C:\\Invio\\");
  std::vector<std::u16string> cyrillic = Before();
  cyrillic.insert(cyrillic.begin() + 4, u"NomeCartella=" + kCyrillicFolder);
  std::vector<std::u16string> far = Before();
  far.insert(far.begin() + 4, u"NomeCartella=" + kFarFolder);
  std::vector<std::u16string> newSection = Before();
  newSection.insert(newSection.end(), {u"[Delay Emulation]", u"Intercar=5"});
  const Operation operations[] = {
      {"rewrite of one key", "File Configuration", "Overwrite", u"1", rewritten, false},
      {"a key added to its section", "File Configuration", "NomeCartella", u"C:\\Invio\\", added,
       false},
      {"a section added", "Delay Emulation", "Intercar", u"5", newSection, false},
      {"a value the file's encoding may not hold", "File Configuration", "NomeCartella",
       kCyrillicFolder, cyrillic, true},
      {"a character beyond 16 bits", "File Configuration", "NomeCartella", kFarFolder, far, true},
  };
  for (const Encoding& e : kEncodings) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(e.name) + ": " + op.name);
      dir.Write("quorvane.INI", e.bytesOf(Lines(Before(), e.eol)));

      IniFile(Path()).WriteString(op.section, op.key, Utf8Of(op.value));

      // A value that does not fit turns the whole file into UTF-8 with its mark, line ends kept.
      const bool turns = op.needsCyrillic && !e.holdsCyrillic;
      const std::u16string after = Lines(op.after, e.eol);
      EXPECT_EQ(dir.Read("quorvane.INI"), turns ? Utf8WithMark(after) : e.bytesOf(after));
      EXPECT_EQ(Read(op.section, op.key), Utf8Of(op.value));
      EXPECT_EQ(Read("File Configuration", "NomeFile"), Utf8Of(kDataFile));
    }
  }
}

struct BytesCase {
  const char* name;
  std::string before;  // empty: no file
  const char* key;     // of section "S"
  std::string value;
  std::string after;
};

// Files written by hand or by other programs, and the places where the encoding of a file
// could otherwise change what it says.
TEST_F(IniFileEncoding, WritesLeaveExactlyTheseBytes) {
  // A new file's line ends are the platform's own.
  const std::string eol = test::kWindowsBuild ? "\r\n" : "\n";
  const BytesCase cases[] = {
      {"a new file with accents is Windows-1252", "", "k", Utf8(u8"\u00E0\u20AC"),
       "[S]" + eol + "k=\xE0\x80" + eol},
      {"a new file with Cyrillic is UTF-8 with its mark", "", "k", Utf8(u8"\u041F"),
       "\xEF\xBB\xBF[S]" + eol + "k=\xD0\x9F" + eol},
      {"a plain ASCII file takes accents as Windows-1252", "[S]\nk=1\n", "j", Utf8(u8"\u00E0"),
       "[S]\nk=1\nj=\xE0\n"},
      // The only byte that made the file Windows-1252 is replaced; the rest would then read as
      // UTF-8 ("\xC3\xA9" as "é" instead of "Ã©"): the file is written as UTF-8 with its mark.
      {"a Windows-1252 file that would read back as UTF-8", "[S]\r\nk=\xE0\r\nv=\xC3\xA9\r\n", "k",
       "1", "\xEF\xBB\xBF[S]\r\nk=1\r\nv=\xC3\x83\xC2\xA9\r\n"},
      // Bytes that are no UTF-8 at all fit no encoding but a raw UTF-8 file.
      {"a value of bytes that are not UTF-8", "[S]\r\nk=1\r\n", "k", "\xE0\xFF",
       "\xEF\xBB\xBF[S]\r\nk=\xE0\xFF\r\n"},
      {"a Windows-1252 file keeps its undefined bytes", "[S]\n\x81\x8D\x8F\x90\x9D\nk=1\n", "k",
       "2", "[S]\n\x81\x8D\x8F\x90\x9D\nk=2\n"},
      // Junk in a UTF-16 file (a surrogate without its partner) stays as it was; a last odd
      // byte, half a character, is dropped.
      {"UTF-16 junk kept", "\xFF\xFE" + Utf16(u"[S]\r\n\xD800\r\nk=1\r\n", true) + "\x00"s, "k",
       "2", "\xFF\xFE" + Utf16(u"[S]\r\n\xD800\r\nk=2\r\n", true)},
      {"a UTF-8 file without a mark whose last accent goes becomes plain ASCII",
       "[S]\nk=\xC3\xA0\n", "k", "a", "[S]\nk=a\n"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path());
    if (!c.before.empty()) dir.Write("quorvane.INI", c.before);
    IniFile(Path()).WriteString("S", c.key, c.value);
    EXPECT_EQ(dir.Read("quorvane.INI"), c.after);
    EXPECT_EQ(Read("S", c.key), c.value);
  }
}

TEST_F(IniFileEncoding, LongValuesAreCutBetweenCharacters) {
  std::string accents;
  for (int i = 0; i < 3000; ++i) accents += Utf8(u8"\u00E0");
  std::string expected;
  for (int i = 0; i < 2047; ++i) expected += Utf8(u8"\u00E0");
  dir.Write("quorvane.INI", "[S]\nk=" + accents + "\n");
  EXPECT_EQ(Read("S", "k"), expected);
  dir.Write("quorvane.INI", "[S]\nk=" + std::string(2046, 'x') + Utf8(u8"\u20AC\u20AC") + "\n");
  EXPECT_EQ(Read("S", "k"), std::string(2046, 'x') + Utf8(u8"\u20AC"));
}

struct DetectCase {
  const char* name;
  std::string bytes;
  IniEncoding expected;
};

// Without a mark, only text that is UTF-8 by the letter counts as UTF-8.
TEST(IniEncodingDetect, OnlyStrictUtf8WithoutAMarkIsUtf8) {
  const DetectCase cases[] = {
      {"empty", "", IniEncoding::kCp1252},
      {"plain ASCII", "[S]\r\nk=v\r\n", IniEncoding::kCp1252},
      {"two-byte character", "k=\xC3\xA0", IniEncoding::kUtf8},
      {"three-byte character", "k=\xE2\x82\xAC", IniEncoding::kUtf8},
      {"four-byte character", "k=\xF0\x9F\x93\x81", IniEncoding::kUtf8},
      {"cp1252 accent", "k=Citt\xE0", IniEncoding::kCp1252},
      {"overlong slash", "k=\xC0\xAF", IniEncoding::kCp1252},
      {"overlong three-byte", "k=\xE0\x80\xAF", IniEncoding::kCp1252},
      {"encoded surrogate", "k=\xED\xA0\x80", IniEncoding::kCp1252},
      {"beyond U+10FFFF", "k=\xF4\x90\x80\x80", IniEncoding::kCp1252},
      {"cut at the end", "k=\xE2\x82", IniEncoding::kCp1252},
      {"lone continuation byte", "k=\x80", IniEncoding::kCp1252},
      {"UTF-8 mark", "\xEF\xBB\xBF[S]", IniEncoding::kUtf8Bom},
      {"UTF-8 mark with invalid bytes after it", "\xEF\xBB\xBF\xE0", IniEncoding::kUtf8Bom},
      {"UTF-16 LE mark", "\xFF\xFE[\x00"s, IniEncoding::kUtf16Le},
      {"UTF-16 BE mark", "\xFE\xFF\x00["s, IniEncoding::kUtf16Be},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetectIniEncoding(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace qv
