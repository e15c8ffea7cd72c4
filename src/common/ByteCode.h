#pragma once
// How the program writes a byte that cannot be shown as it is: "{", its value in decimal, "}"
// (the ASCII view of the data log, control characters in status lines).
//
//   AppendByteCode(out, byte)   appends the byte's code to out
#include <cstdint>
#include <string>

namespace qv {

void AppendByteCode(std::string& out, uint8_t byte);

}  // namespace qv
