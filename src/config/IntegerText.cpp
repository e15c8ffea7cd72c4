#include "config/IntegerText.h"

#include <charconv>

namespace qv {

std::optional<int32_t> ParseInt32(std::string_view text) {
  // from_chars takes "-" but not "+"; a "+" followed by another sign stays an error.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace qv
