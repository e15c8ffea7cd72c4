#pragma once
// The receiving side of the Kermit wire, written independently of the engine for its tests:
// splits a byte stream into packets and checks them, decodes data fields, and builds the
// packets a receiver answers with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

struct WirePacket {
  char type = 0;
  int seq = -1;
  std::string data;  // still encoded
  bool checkOk = false;
  bool extended = false;
  int len = 0;  // the LEN field's value (0 for an extended header)
};

struct Prefixes {
  uint8_t ctl = '#';
  uint8_t hibit = 0;   // 0: no 8th-bit prefixing
  uint8_t repeat = 0;  // 0: no repeat prefixing
};

// Every packet of the stream. "S" packets, and the first packet if `initDone` is false, are
// checked with type 1; the rest with `checkType`.
std::vector<WirePacket> ParsePackets(std::string_view stream, int checkType);

// The receiving rules: repeat count, 8th-bit prefix, control prefix (prefixes compared on 7 bits).
std::string DecodeData(std::string_view field, const Prefixes& p);

// One packet as a receiver writes it.
std::string MakePacket(char type, int seq, std::string_view data, int checkType);

}  // namespace qv::test
