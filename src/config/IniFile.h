#pragma once
// A small INI file with the properties the settings rely on:
//  - ReadString gives the value without the blanks around it, or `fallback` when the file,
//    the section or the key does not exist; values are at most 2047 characters (a longer one
//    is cut there, never inside a character);
//  - section and key names match without regard to letter case;
//  - WriteString creates the file and the section when missing, replaces an existing key's
//    value where it stands, adds a missing key at the end of its section and a missing section
//    at the end of the file, and leaves every other line as it was: byte for byte while the
//    file keeps its encoding;
//  - a write the file system refuses throws AppError("Unable to write to <path>") and leaves
//    the file as it was.
// WriteStrings writes several keys, in order, each as WriteString would, in one replacement of
// the file: a save of many keys lands whole or not at all, and costs one flush, not one a key.
//
// Text. Names, values and the path are UTF-8 text on every platform. The file may come in any
// encoding Windows programs write, and is read by this rule (IniEncoding.h has it in full):
// a byte-order mark says UTF-16 LE, UTF-16 BE or UTF-8; without one, text that is valid UTF-8
// and not plain ASCII is UTF-8; anything else is Windows-1252, which a new file is written in.
// A rewrite keeps the file's encoding and its byte-order mark. When a value cannot be written
// in it (Cyrillic in a Windows-1252 file), or the bytes would read back as another text, the
// whole file is written as UTF-8 with its byte-order mark, which this reader and Windows
// editors read: a value is never changed to fit.
// Line ends: a file keeps the ones it has (a line added to an LF file ends in LF, to a CRLF file
// in CRLF); a new file gets the platform's (IniLineEnd.h: CRLF on Windows, LF on POSIX).
//
// Each write replaces the file whole: a new file beside it, flushed to stable storage and
// renamed over the old one, with the old one's owner and mode, so that a crash or a power cut
// leaves the file as it was or as it is meant to be. A symbolic link stays a link: its target
// is rewritten. A file that exists but cannot be read (a folder, a device) is not replaced.
// Thread: one thread at a time.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One key of a WriteStrings save; the names are the caller's (they must outlive the call).
struct IniEntry {
  std::string_view section;
  std::string_view key;
  std::string value;
};

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& Path() const { return path_; }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteStrings(const std::vector<IniEntry>& entries);
  // Every key of a section, in file order, with its value (as ReadString would give it).
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;

 private:
  std::string path_;
};

}  // namespace qv
