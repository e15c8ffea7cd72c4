#include "config/IniEncoding.h"

#include <cstdint>

#include "common/Cp1252.h"

namespace qv {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool IsSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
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
  std::string out(order == ByteOrder::kLittle ? kUtf16LeBom : kUtf16BeBom);
  out.reserve(2 * text.size() + 2);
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

}  // namespace

IniEncoding DetectIniEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeBom)) return IniEncoding::kUtf16Le;
  if (bytes.starts_with(kUtf16BeBom)) return IniEncoding::kUtf16Be;
  if (bytes.starts_with(kUtf8Bom)) return IniEncoding::kUtf8Bom;
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) return IniEncoding::kUtf8;
  return IniEncoding::kCp1252;
}

std::string DecodeIni(std::string_view bytes, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kCp1252:
      return Cp1252ToUtf8(bytes);
    case IniEncoding::kUtf8:
      return std::string(bytes);
    case IniEncoding::kUtf8Bom:
      return std::string(bytes.substr(kUtf8Bom.size()));
    case IniEncoding::kUtf16Le:
      return DecodeUtf16(bytes.substr(kUtf16LeBom.size()), ByteOrder::kLittle);
    case IniEncoding::kUtf16Be:
      return DecodeUtf16(bytes.substr(kUtf16BeBom.size()), ByteOrder::kBig);
  }
  return std::string(bytes);
}

std::optional<std::string> EncodeIni(std::string_view text, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kCp1252:
      return EncodeCp1252(text);
    case IniEncoding::kUtf8:
      return std::string(text);
    case IniEncoding::kUtf8Bom:
      return std::string(kUtf8Bom) + std::string(text);
    case IniEncoding::kUtf16Le:
      return EncodeUtf16(text, ByteOrder::kLittle);
    case IniEncoding::kUtf16Be:
      return EncodeUtf16(text, ByteOrder::kBig);
  }
  return std::nullopt;
}

std::string EncodeIniFaithfully(std::string_view text, IniEncoding encoding) {
  if (std::optional<std::string> bytes = EncodeIni(text, encoding)) {
    if (DecodeIni(*bytes, DetectIniEncoding(*bytes)) == text) return std::move(*bytes);
  }
  return std::string(kUtf8Bom) + std::string(text);
}

}  // namespace qv
