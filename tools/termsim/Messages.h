#pragma once
// The terminal's side of the line protocol: how a record goes out as three framed messages.
//
//   ByteSum(data)             sum of the byte values (0..255), no modulus
//   LengthMessage(n)          STX "@1" n ETX
//   ChecksumMessage(sum)      STX "@3" sum ETX
//   DataMessage(data)         STX "@2" data ETX
//   ReaderMessage(text)       STX text ETX, as a barcode reader sends a reading
//   AbandonedMessage(data)    STX "@2" data ESC: the receiver drops it and answers nothing
//   BreaksFraming(data)       true when data holds STX, ETX or ESC, which would end or restart
//                             the message inside the receiver; EOT inside a message is data
#include <cstdint>
#include <string>
#include <string_view>

namespace qvtools {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';
inline constexpr char kEot = '\x04';
inline constexpr char kEsc = '\x1B';
inline constexpr char kAccepted = 'o';
inline constexpr char kRejected = 'k';
inline constexpr char kOutsideMessage = '?';
// What the receiver sends when the terminal may go on after an upload.
inline constexpr std::string_view kResumeCommand = "\001$ GL:\r";

uint64_t ByteSum(std::string_view data);
std::string LengthMessage(uint64_t length);
std::string ChecksumMessage(uint64_t sum);
std::string DataMessage(std::string_view data);
std::string ReaderMessage(std::string_view text);
std::string AbandonedMessage(std::string_view data);
bool BreaksFraming(std::string_view data);

}  // namespace qvtools
