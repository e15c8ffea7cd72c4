#include "common/ByteCode.h"

namespace qv {

void AppendByteCode(std::string& out, uint8_t byte) {
  out += '{';
  out += std::to_string(byte);
  out += '}';
}

}  // namespace qv
