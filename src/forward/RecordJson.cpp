#include "forward/RecordJson.h"

#include <cstdio>

#include "common/Cp1252.h"
#include "common/OsFiles.h"

namespace qv::forward {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), so that the offset of local
// time from UTC comes from two broken-down times on every platform alike.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t SecondsOf(const std::tm& t) {
  return DaysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 +
         t.tm_min * 60 + t.tm_sec;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += kDigits[v >> 6 & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v =
        static_cast<uint8_t>(bytes[i]) << 16 | (two ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += two ? kDigits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string IsoLocalTime(std::time_t seconds) {
  const std::tm local = os::LocalTime(seconds);
  const int64_t offset = SecondsOf(local) - static_cast<int64_t>(seconds);
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', static_cast<int>(minutes / 60),
                static_cast<int>(minutes % 60));
  return text;
}

std::string RecordJson(const RecordFields& f) {
  return "{\"host\":" + JsonString(f.host) + ",\"ini\":" + JsonString(f.ini) +
         ",\"port\":" + std::to_string(f.port) + ",\"seq\":" + std::to_string(f.seq) +
         ",\"time\":" + JsonString(f.time) + ",\"mode\":" + JsonString(Cp1252ToUtf8(f.mode)) +
         ",\"text\":" + JsonString(Cp1252ToUtf8(f.bytes)) + ",\"bytes\":\"" + Base64(f.bytes) +
         "\"}";
}

std::string HealthJson(const HealthFields& h) {
  return std::string("{\"online\":") + Bool(h.online) + ",\"version\":" + JsonString(h.version) +
         ",\"host\":" + JsonString(h.host) + ",\"ini\":" + JsonString(h.ini) +
         ",\"port\":" + JsonString(h.portOpen ? "open" : "closed") +
         ",\"last_record\":" + (h.lastRecord.empty() ? "null" : JsonString(h.lastRecord)) +
         ",\"stored\":" + std::to_string(h.stored) + ",\"refused\":" + std::to_string(h.refused) +
         ",\"unsent\":" + std::to_string(h.unsent) + "}";
}

}  // namespace qv::forward
