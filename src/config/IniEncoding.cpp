#include "config/IniEncoding.h"

#include <cstdint>
#include <optional>

#include "common/Cp1252.h"

namespace qv {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The byte-order mark a file in `encoding` starts with; empty for those without one.
std::string_view MarkOf(IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kUtf8Bom:
      return kUtf8Bom;
    case IniEncoding::kUtf16Le:
      return "\xFF\xFE";
    case IniEncoding::kUtf16Be:
      return "\xFE\xFF";
    case IniEncoding::kCp1252:
    case IniEncoding::kUtf8:
      break;
  }
  return {};
}

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // The lead byte carries the count of bytes that follow, each of those six bits.
  constexpr uint8_t kLead[] = {0xC0, 0xE0, 0xF0};
  const int following = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  out += static_cast<char>(kLead[following - 1] | (cp >> (6 * following)));
  for (int k = following - 1; k >= 0; --k) {
    out += static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
  }
}

// Surrogates written as if they were characters: the form a lone UTF-16 surrogate is kept in.
enum class Surrogates { kRefused, kAccepted };

// The character whose UTF-8 sequence starts at text[i], advancing i past it; nothing for a
// malformed, overlong or out-of-range sequence.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i, Surrogates surrogates) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - i < length) return std::nullopt;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF) return std::nullopt;
  if (IsSurrogate(cp) && surrogates == Surrogates::kRefused) return std::nullopt;
  i += length;
  return cp;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (!NextUtf8(text, i, Surrogates::kRefused)) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

// The cp1252 byte of a character; nothing when the code page has none for it.
std::optional<char> Cp1252ByteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<char>(cp);
  for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
    if (Cp1252ToUnicode(static_cast<uint8_t>(byte)) == cp) return static_cast<char>(byte);
  }
  return std::nullopt;
}

std::optional<std::string> EncodeCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const std::optional<char32_t> cp = NextUtf8(text, i, Surrogates::kRefused);
    if (!cp) return std::nullopt;
    const std::optional<char> byte = Cp1252ByteOf(*cp);
    if (!byte) return std::nullopt;
    out += *byte;
  }
  return out;
}

enum class ByteOrder { kLittle, kBig };

std::optional<ByteOrder> Utf16Order(IniEncoding encoding) {
  if (encoding == IniEncoding::kUtf16Le) return ByteOrder::kLittle;
  if (encoding == IniEncoding::kUtf16Be) return ByteOrder::kBig;
  return std::nullopt;
}

uint16_t UnitAt(std::string_view bytes, size_t at, ByteOrder order) {
  const auto first = static_cast<uint8_t>(bytes[at]);
  const auto second = static_cast<uint8_t>(bytes[at + 1]);
  return order == ByteOrder::kLittle ? static_cast<uint16_t>(first | (second << 8))
                                     : static_cast<uint16_t>((first << 8) | second);
}

void AppendUnit(std::string& out, char32_t unit, ByteOrder order) {
  const auto low = static_cast<char>(unit & 0xFF);
  const auto high = static_cast<char>((unit >> 8) & 0xFF);
  out += order == ByteOrder::kLittle ? low : high;
  out += order == ByteOrder::kLittle ? high : low;
}

std::string DecodeUtf16(std::string_view bytes, ByteOrder order) {
  std::string out;
  out.reserve(bytes.size());
  const size_t units = bytes.size() / 2;
  for (size_t u = 0; u < units; ++u) {
    char32_t cp = UnitAt(bytes, 2 * u, order);
    if (cp >= 0xD800 && cp <= 0xDBFF && u + 1 < units) {
      const char32_t low = UnitAt(bytes, 2 * (u + 1), order);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++u;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::optional<std::string> EncodeUtf16(std::string_view text, ByteOrder order) {
  std::string out;
  out.reserve(2 * text.size());
  for (size_t i = 0; i < text.size();) {
    const std::optional<char32_t> cp = NextUtf8(text, i, Surrogates::kAccepted);
    if (!cp) return std::nullopt;
    if (*cp < 0x10000) {
      AppendUnit(out, *cp, order);
    } else {
      AppendUnit(out, 0xD800 + ((*cp - 0x10000) >> 10), order);
      AppendUnit(out, 0xDC00 + ((*cp - 0x10000) & 0x3FF), order);
    }
  }
  return out;
}

// The bytes of `text` in `encoding`, mark included; nothing when a character does not fit.
std::optional<std::string> EncodeIni(std::string_view text, IniEncoding encoding) {
  std::optional<std::string> body;
  if (const std::optional<ByteOrder> order = Utf16Order(encoding)) {
    body = EncodeUtf16(text, *order);
  } else if (encoding == IniEncoding::kCp1252) {
    body = EncodeCp1252(text);
  } else {
    body = std::string(text);
  }
  if (!body) return std::nullopt;
  return std::string(MarkOf(encoding)) + *body;
}

}  // namespace

IniEncoding DetectIniEncoding(std::string_view bytes) {
  for (IniEncoding marked : {IniEncoding::kUtf16Le, IniEncoding::kUtf16Be, IniEncoding::kUtf8Bom}) {
    if (bytes.starts_with(MarkOf(marked))) return marked;
  }
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) return IniEncoding::kUtf8;
  return IniEncoding::kCp1252;
}

std::string DecodeIni(std::string_view bytes, IniEncoding encoding) {
  const std::string_view body = bytes.substr(MarkOf(encoding).size());
  if (const std::optional<ByteOrder> order = Utf16Order(encoding)) return DecodeUtf16(body, *order);
  return encoding == IniEncoding::kCp1252 ? Cp1252ToUtf8(body) : std::string(body);
}

std::string EncodeIniFaithfully(std::string_view text, IniEncoding encoding) {
  if (std::optional<std::string> bytes = EncodeIni(text, encoding)) {
    if (DecodeIni(*bytes, DetectIniEncoding(*bytes)) == text) return std::move(*bytes);
  }
  return std::string(kUtf8Bom) + std::string(text);
}

}  // namespace qv
