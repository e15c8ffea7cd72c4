#include "app/FileVersion.h"

#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/BuildInfo.h"

namespace qv {
namespace {

constexpr std::string_view kMarkerPrefix = "QVFILEVERSION=";
constexpr std::size_t kVersionLength = std::char_traits<char>::length(build::kFileVersion);
// The longest version text, "65535.65535.65535.65535", and the byte that ends it.
constexpr std::size_t kLongestVersion = 23 + 1;
constexpr std::size_t kLongestMarker = kMarkerPrefix.size() + kLongestVersion;

struct VersionMarker {
  std::array<char, kMarkerPrefix.size() + kVersionLength + 1> text{};
};

constexpr VersionMarker MakeMarker() {
  VersionMarker marker;
  std::size_t i = 0;
  for (char c : kMarkerPrefix) marker.text[i++] = c;
  for (std::size_t k = 0; k < kVersionLength; ++k) marker.text[i++] = build::kFileVersion[k];
  return marker;
}

// Kept in the binary although nothing reads it in memory: it is read from the file.
[[gnu::used]] constexpr VersionMarker kVersionMarker = MakeMarker();

// Four parts of 0..65535 separated by ".", then a byte that is neither digit nor ".".
std::optional<std::string> ParseVersion(std::string_view text) {
  std::string version;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
      version += '.';
    }
    unsigned value = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + std::min(text.size(), pos + 5);
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end == first || value > 65535) return std::nullopt;
    pos += static_cast<std::size_t>(end - first);
    version += std::to_string(value);
  }
  if (pos < text.size() && (text[pos] == '.' || (text[pos] >= '0' && text[pos] <= '9'))) {
    return std::nullopt;
  }
  return version;
}

}  // namespace

std::string FileVersionString(const std::string& modulePath) {
  std::ifstream in(modulePath, std::ios::binary);
  if (!in) return {};
  // The file is scanned in chunks; `window` keeps the unscanned tail, which may hold the
  // start of a marker cut by the chunk boundary.
  std::string window;
  std::array<char, 1 << 16> chunk;
  bool atEnd = false;
  while (!atEnd) {
    in.read(chunk.data(), chunk.size());
    atEnd = in.gcount() < static_cast<std::streamsize>(chunk.size());
    window.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    std::size_t pos = 0;
    while ((pos = window.find(kMarkerPrefix, pos)) != std::string::npos) {
      if (!atEnd && window.size() - pos < kLongestMarker) break;  // wait for the rest
      const auto rest = std::string_view(window).substr(pos + kMarkerPrefix.size());
      if (auto version = ParseVersion(rest.substr(0, kLongestVersion))) return *version;
      ++pos;
    }
    const std::size_t keepFrom =
        pos != std::string::npos
            ? pos
            : window.size() - std::min(window.size(), kMarkerPrefix.size() - 1);
    window.erase(0, keepFrom);
  }
  return {};
}

}  // namespace qv
