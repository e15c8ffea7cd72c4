#pragma once
// The "[Forwarding]" section of the configuration file: where the records go besides the data
// file or the keyboard. Absent, nothing is forwarded (no outbox, no thread).
//
//   ReadForwardSettings(ini, names)   the section's keys with their defaults; nothing when the
//                                     section is absent or has no "Broker"; throws
//                                     ForwardConfigError with the status line that says what
//                                     is wrong with a key
//   ParseBrokerUrl(text, settings)    "mqtt://host[:port]" or "mqtts://host[:port]" into
//                                     host, port and TLS; false for anything else
//
// Keys: Broker, Topic (default quorvane/<host>/<INI name>), ClientId (default
// quorvane-<host>-<INI name>-<8 hex digits from the INI's full path>), Username, PasswordFile,
// CaFile, OutboxLimit (records kept unsent at most, default kDefaultOutboxLimit). The password
// itself never sits in the INI: only the path of a file that holds it.
// Thread: any (reads the file once, at the start).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace qv {
class IniFile;
}

namespace qv::forward {

inline constexpr int64_t kDefaultOutboxLimit = 100000;

struct ForwardSettings {
  std::string broker;  // as written, for the status lines
  std::string host;
  int port = 1883;
  bool tls = false;
  std::string topic;  // the prefix: <topic>/records, <topic>/status
  std::string clientId;
  std::string username;
  std::string passwordFile;
  std::string caFile;
  int64_t outboxLimit = kDefaultOutboxLimit;
};

// Who this program is on the broker: the PC and the configuration file it runs with.
struct ForwardNames {
  std::string hostName;
  std::string iniName;  // the configuration file's name without its extension
};

class ForwardConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::optional<ForwardSettings> ReadForwardSettings(const IniFile& ini, const ForwardNames& names);
bool ParseBrokerUrl(const std::string& text, ForwardSettings& settings);

}  // namespace qv::forward
