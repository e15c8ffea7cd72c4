#pragma once
// Text for the typing tests and the typing benchmark that the usual layouts mostly lack.
//
//   OffLayoutText(count)  every printable Windows-1252 byte above ASCII in turn, over and over,
//                         `count` characters: far more distinct characters than an X server
//                         has spare keys, so the spare keys are bound anew all the time
#include <cstddef>
#include <string>

namespace qv::test {

inline std::string OffLayoutText(std::size_t count) {
  std::string alphabet;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D) {
      alphabet += static_cast<char>(byte);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += alphabet[i % alphabet.size()];
  return text;
}

}  // namespace qv::test
