#pragma once
// The messages the broker gets, as JSON text.
//
//   RecordFields                  what one record message says
//   RecordJson(fields)            one object: host, ini, port, seq, time, mode, text, bytes
//   HealthFields / HealthJson(h)  the retained status object of this PC and INI
//   Base64(bytes)                 standard base64 with padding
//   JsonString(utf8)              a quoted JSON string, control characters escaped
//   IsoLocalTime(seconds)         local time with its offset, "2026-12-16T09:03:14+01:00"
//
// `text` is the record's Windows-1252 bytes decoded to UTF-8; `bytes` the exact bytes, so a
// consumer can rebuild what the data file holds. Consumers deduplicate on (host, ini, seq).
// No message holds a line break of its own: one message is one line of the outbox.
// Thread: any (pure functions).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace qv::forward {

struct RecordFields {
  std::string host;
  std::string ini;
  int port = 0;
  uint64_t seq = 0;
  std::string time;  // IsoLocalTime of the moment it was kept
  std::string mode;  // the settings' mode, cp1252 bytes
  std::string bytes;
};

struct HealthFields {
  bool online = false;
  std::string version;
  std::string host;
  std::string ini;
  bool portOpen = false;
  std::string lastRecord;  // IsoLocalTime, empty before the first record
  uint64_t stored = 0;
  uint64_t refused = 0;
  uint64_t unsent = 0;
};

std::string RecordJson(const RecordFields& fields);
std::string HealthJson(const HealthFields& health);
std::string Base64(std::string_view bytes);
std::string JsonString(std::string_view utf8);
std::string IsoLocalTime(std::time_t seconds);

}  // namespace qv::forward
