#pragma once
// Windows-1252 <-> Unicode. Line data, data files and the product's fixed texts are cp1252
// bytes; only what is shown on screen is converted, and only through these two functions.
//
//   Cp1252ToUtf8(bytes)   every byte becomes its character; the five bytes cp1252 leaves
//                         undefined (0x81 0x8D 0x8F 0x90 0x9D) become U+0081 etc.
//   Utf8ToCp1252(text)    the reverse; a character cp1252 cannot hold becomes '?'
//   Cp1252ToUnicode(b)    the code point of one byte
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

char32_t Cp1252ToUnicode(uint8_t byte);
std::string Cp1252ToUtf8(std::string_view bytes);
std::string Utf8ToCp1252(std::string_view text);

}  // namespace qv
