#include "config/IniFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"
#include "config/IniEncoding.h"
#include "config/IniLineEnd.h"

namespace qv {
namespace {

constexpr size_t kMaxValueLength = 2047;

// One line of the file: its text without the line end, and the line end itself ("\r\n", "\n",
// or nothing for a last line without one).
struct Line {
  std::string_view text;
  std::string_view eol;
};

enum class LineKind { Section, Entry, Other };

// What a line means to the reader. `name` is the section name or the key, trimmed; for an
// entry, `valueStart` is the offset of the value text within the line.
struct Parsed {
  LineKind kind = LineKind::Other;
  std::string_view name;
  size_t valueStart = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    if (nl == std::string_view::npos) {
      // A file cut after the CR of its last CRLF: that CR ends the line, it is not value text.
      const size_t textEnd = bytes.back() == '\r' ? bytes.size() - 1 : bytes.size();
      lines.push_back({bytes.substr(0, textEnd), bytes.substr(textEnd)});
      break;
    }
    const size_t textEnd = (nl > 0 && bytes[nl - 1] == '\r') ? nl - 1 : nl;
    lines.push_back({bytes.substr(0, textEnd), bytes.substr(textEnd, nl + 1 - textEnd)});
    bytes.remove_prefix(nl + 1);
  }
  return lines;
}

// "[name]" is a section header; "key=value" an entry; lines starting with ";" are comments.
// Anything else (blank lines, junk) is kept but means nothing.
Parsed Parse(std::string_view line) {
  const std::string_view body = Trim(line);
  if (body.empty() || body.front() == ';') return {};
  if (body.front() == '[') {
    const size_t close = body.find(']');
    if (close == std::string_view::npos) return {};
    return {LineKind::Section, Trim(body.substr(1, close - 1)), 0};
  }
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  return {LineKind::Entry, Trim(line.substr(0, eq)), eq + 1};
}

// The file as the reader and the writer see it: its text in UTF-8, and the encoding its bytes
// are in, which a rewrite keeps.
struct Document {
  IniEncoding encoding = IniEncoding::kCp1252;
  std::string text;
};

// What reading the file gave: `code` 0 and the document, or why there is none (kFileNotFound
// or kPathNotFound when there is no such file; -5 for anything that is not a regular file: a
// FIFO or a device must never block or flood the reader).
struct ReadResult {
  int code = 0;
  Document document;
};

ReadResult ReadDocument(const std::string& path) {
  const int fd = os::OpenForReading(path, os::ReadShare::kAnyone, nullptr);
  if (fd < 0) return {fd, {}};
  std::string bytes;
  char buffer[8192];
  int code = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      code = OsErrorCode(errno);
      break;
    }
  }
  ::close(fd);
  if (code != 0) return {code, {}};
  const IniEncoding encoding = DetectIniEncoding(bytes);
  return {0, {encoding, DecodeIni(bytes, encoding)}};
}

bool IsNoSuchFile(int code) { return code == err::kFileNotFound || code == err::kPathNotFound; }

// The lines of the first section called `section`: [first, last) indexes the lines after its
// header; `found` is false when there is no such section.
struct SectionSpan {
  bool found = false;
  size_t header = 0;
  size_t first = 0;
  size_t last = 0;
};

SectionSpan FindSection(const std::vector<Line>& lines, std::string_view section) {
  SectionSpan span;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Parse(lines[i].text);
    if (p.kind != LineKind::Section) continue;
    if (span.found) {
      span.last = i;
      return span;
    }
    if (SameName(p.name, section)) span = {true, i, i + 1, lines.size()};
  }
  return span;
}

// The first `count` characters of `text`: cut before the byte that starts the character after
// them, so that a character is never split (bytes that are not UTF-8 count one each).
std::string_view FirstCharacters(std::string_view text, size_t count) {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80;
    if (starts && count-- == 0) return text.substr(0, i);
  }
  return text;
}

std::string ValueOf(std::string_view line, const Parsed& p) {
  return std::string(FirstCharacters(Trim(line.substr(p.valueStart)), kMaxValueLength));
}

// The line end new lines get: the one the file already uses, else the platform's.
std::string_view FileEol(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (line.eol.ends_with('\n')) return line.eol;
  }
  return NewIniLineEnd();
}

// The file's text `old` with one key written, as WriteString describes.
std::string WithEntry(std::string_view old, std::string_view section, std::string_view key,
                      std::string_view value) {
  // A value is one line: a line break in it would add keys or sections of its own.
  value = value.substr(0, value.find_first_of("\r\n"));

  const std::vector<Line> lines = SplitLines(old);
  const std::string_view eol = FileEol(lines);
  const std::string entry = std::string(key) + "=" + std::string(value);

  std::string out;
  out.reserve(old.size() + entry.size() + section.size() + 8);
  auto emit = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      out += lines[i].text;
      out += lines[i].eol;
    }
  };
  // Ends the output with a line end, for a last line that had none (or only the CR of one).
  auto closeLine = [&] {
    if (!out.empty() && out.back() != '\n') out += out.back() == '\r' ? "\n" : eol;
  };

  const SectionSpan span = FindSection(lines, section);
  if (!span.found) {
    emit(0, lines.size());
    closeLine();
    out.append("[").append(section).append("]").append(eol);
    out.append(entry).append(eol);
  } else {
    // The key's line, or else the last line of the section that carries anything: a new key
    // goes right after it, before the blank lines and comments that lead to the next section.
    size_t anchor = span.header;
    std::optional<size_t> existing;
    for (size_t i = span.first; i < span.last && !existing; ++i) {
      const Parsed p = Parse(lines[i].text);
      if (p.kind == LineKind::Entry && SameName(p.name, key)) existing = i;
      const std::string_view body = Trim(lines[i].text);
      if (!body.empty() && body.front() != ';') anchor = i;
    }
    if (existing) {
      const Line& line = lines[*existing];
      const Parsed p = Parse(line.text);
      // Keep the key as written and the blanks after "="; only the value changes.
      size_t keep = p.valueStart;
      while (keep < line.text.size() && IsBlank(line.text[keep])) ++keep;
      emit(0, *existing);
      out.append(line.text.substr(0, keep)).append(value).append(line.eol);
      emit(*existing + 1, lines.size());
    } else {
      emit(0, anchor + 1);
      closeLine();
      out.append(entry).append(eol);
      emit(anchor + 1, lines.size());
    }
  }
  return out;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  const ReadResult file = ReadDocument(path_);
  if (file.code != 0) return std::string(fallback);
  const std::vector<Line> lines = SplitLines(file.document.text);
  const SectionSpan span = FindSection(lines, section);
  for (size_t i = span.first; span.found && i < span.last; ++i) {
    const Parsed p = Parse(lines[i].text);
    if (p.kind == LineKind::Entry && SameName(p.name, key)) return ValueOf(lines[i].text, p);
  }
  return std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSection(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const ReadResult file = ReadDocument(path_);
  if (file.code != 0) return entries;
  const std::vector<Line> lines = SplitLines(file.document.text);
  const SectionSpan span = FindSection(lines, section);
  for (size_t i = span.first; span.found && i < span.last; ++i) {
    const Parsed p = Parse(lines[i].text);
    if (p.kind != LineKind::Entry) continue;
    // A repeated key reads as its first occurrence, as ReadString does.
    const bool seen = std::ranges::any_of(
        entries, [&](const auto& entry) { return SameName(entry.first, p.name); });
    if (!seen) entries.emplace_back(std::string(p.name), ValueOf(lines[i].text, p));
  }
  return entries;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteStrings({{section, key, std::string(value)}});
}

void IniFile::WriteStrings(const std::vector<IniEntry>& entries) {
  // A file that is there but cannot be read is not replaced: its keys would be lost.
  ReadResult file = ReadDocument(path_);
  if (file.code != 0 && !IsNoSuchFile(file.code)) throw AppError(WriteRefusedMessage(path_));
  std::string text = std::move(file.document.text);
  for (const IniEntry& entry : entries) {
    text = WithEntry(text, entry.section, entry.key, entry.value);
  }
  // The file stays in its encoding unless a value does not fit in it: then the whole file
  // becomes UTF-8 with its mark rather than have a character turn into "?".
  const std::string bytes = EncodeIniFaithfully(text, file.document.encoding);
  // A new file renamed over the old: a crash or a power cut in the middle of a save leaves the
  // old settings or the new, never a mix that the next start would read as defaults.
  if (os::ReplaceFileContents(path_, bytes).code != 0) throw AppError(WriteRefusedMessage(path_));
}

}  // namespace qv
