#pragma once
// The integer conversion of the settings: an optionally signed decimal that fits in 32 bits.
//
//   ParseInt32(text)   the value, or nothing for any other text (empty, blanks, "0x10",
//                      "12a", out of the 32-bit range)
// Thread: any.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

std::optional<int32_t> ParseInt32(std::string_view text);

}  // namespace qv
