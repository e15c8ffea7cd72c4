#pragma once
// Records written as text on a command line or in a file, and bytes shown back to a person.
//
//   DecodeEscapes(text)   "\r" "\n" "\t" "\e" "\0" "\\" and "\xHH" become their bytes; any other
//                         byte stands for itself; a bad escape throws std::invalid_argument
//   EncodeEscapes(bytes)  the reverse: printable ASCII as is, everything else escaped, so that
//                         DecodeEscapes(EncodeEscapes(b)) == b for every byte string b
//   SplitRecords(file)    the lines of a records file (LF-separated; no record after the last
//                         LF), each decoded with DecodeEscapes
#include <string>
#include <string_view>
#include <vector>

namespace qvtools {

std::string DecodeEscapes(std::string_view text);
std::string EncodeEscapes(std::string_view bytes);
std::vector<std::string> SplitRecords(std::string_view fileBytes);

}  // namespace qvtools
