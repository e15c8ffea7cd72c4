#pragma once
// A small INI file with the properties the settings rely on:
//  - ReadString gives the value without the blanks around it, or `fallback` when the file,
//    the section or the key does not exist; values are at most 2047 characters;
//  - section and key names match without regard to letter case;
//  - WriteString creates the file and the section when missing, replaces an existing key's
//    value where it stands, adds a missing key at the end of its section and a missing section
//    at the end of the file, and leaves every other line byte for byte as it was;
//  - a write the file system refuses throws AppError("Unable to write to <path>") and leaves
//    the file as it was.
// WriteStrings writes several keys, in order, each as WriteString would, in one replacement of
// the file: a save of many keys lands whole or not at all, and costs one flush, not one a key.
// A UTF-8 byte-order mark at the start (Windows editors add one) is read as if it were not
// there, and kept when the file is rewritten.
// Each WriteString replaces the file whole: a new file beside it, flushed to stable storage and
// renamed over the old one, with the old one's owner and mode, so that a crash or a power cut
// leaves the file as it was or as it is meant to be. A symbolic link stays a link: its target
// is rewritten. Values and names are bytes (cp1252 or the OS's path
// bytes), never re-encoded. Thread: one thread at a time.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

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
