#include "app/InstanceHolder.h"

#include <charconv>

namespace qv::app {

namespace {

constexpr std::string_view kDesktop = "desktop";
constexpr std::string_view kService = "service";

}  // namespace

std::optional<InstanceHolder> InstanceHolder::FromLine(std::string_view text) {
  const size_t end = text.find('\n');
  if (end != std::string_view::npos) text = text.substr(0, end);
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view role = text.substr(0, blank);
  const std::string_view digits = text.substr(blank + 1);
  InstanceHolder holder;
  if (role == kService) {
    holder.role = InstanceRole::kService;
  } else if (role != kDesktop) {
    return std::nullopt;
  }
  const auto [last, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), holder.pid);
  if (error != std::errc() || last != digits.data() + digits.size() || holder.pid <= 0) {
    return std::nullopt;
  }
  return holder;
}

std::string InstanceHolder::Line() const {
  return std::string(role == InstanceRole::kService ? kService : kDesktop) + " " +
         std::to_string(pid);
}

std::string InstanceHolder::Text() const {
  return std::string(role == InstanceRole::kService ? "the service" : "the desktop program") +
         " (PID " + std::to_string(pid) + ")";
}

}  // namespace qv::app
