#include "forward/ForwardSettings.h"

#include <charconv>
#include <cstdio>

#include "common/ErrorCodes.h"
#include "config/IniFile.h"

namespace qv::forward {
namespace {

constexpr std::string_view kSection = "Forwarding";

bool ParseNumber(std::string_view text, int64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A short mark of the configuration file's full path: two programs on one PC whose INI files
// share a name (in different folders) must not share a client id, or the broker would drop
// each one's connection whenever the other connects.
std::string PathMark(std::string_view path) {
  uint32_t hash = 2166136261u;
  for (const char c : path) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

}  // namespace

bool ParseBrokerUrl(const std::string& text, ForwardSettings& settings) {
  std::string_view rest = text;
  if (rest.starts_with("mqtts://")) {
    settings.tls = true;
    settings.port = 8883;
    rest.remove_prefix(8);
  } else if (rest.starts_with("mqtt://")) {
    settings.tls = false;
    settings.port = 1883;
    rest.remove_prefix(7);
  } else {
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const size_t colon = rest.rfind(':');
  // A bracketed IPv6 address keeps its colons.
  if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
    int64_t port = 0;
    if (!ParseNumber(rest.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    settings.port = static_cast<int>(port);
    rest = rest.substr(0, colon);
  }
  if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']') {
    rest = rest.substr(1, rest.size() - 2);
  }
  if (rest.empty() || rest.find_first_of("/@ ") != std::string_view::npos) return false;
  settings.host = std::string(rest);
  settings.broker = text;
  return true;
}

std::optional<ForwardSettings> ReadForwardSettings(const IniFile& ini, const ForwardNames& names) {
  const std::string broker = ini.ReadString(kSection, "Broker", "");
  if (broker.empty()) return std::nullopt;
  ForwardSettings s;
  if (!ParseBrokerUrl(broker, s)) {
    throw ForwardConfigError(ErrorMessage(err::kForwardBadBroker) + " (" + broker + ")");
  }
  s.topic = ini.ReadString(kSection, "Topic", "quorvane/" + names.hostName + "/" + names.iniName);
  while (!s.topic.empty() && s.topic.back() == '/') s.topic.pop_back();
  if (s.topic.empty() || s.topic.find_first_of("+#") != std::string::npos) {
    throw ForwardConfigError(ErrorMessage(err::kForwardBadTopic) + " (" + s.topic + ")");
  }
  s.clientId = ini.ReadString(
      kSection, "ClientId",
      "quorvane-" + names.hostName + "-" + names.iniName + "-" + PathMark(ini.Path()));
  s.username = ini.ReadString(kSection, "Username", "");
  s.passwordFile = ini.ReadString(kSection, "PasswordFile", "");
  s.caFile = ini.ReadString(kSection, "CaFile", "");
  const std::string limit =
      ini.ReadString(kSection, "OutboxLimit", std::to_string(kDefaultOutboxLimit));
  if (!ParseNumber(limit, s.outboxLimit) || s.outboxLimit < 1) {
    throw ForwardConfigError(ErrorMessage(err::kForwardBadOutboxLimit) + " (" + limit + ")");
  }
  return s;
}

}  // namespace qv::forward
