#include "KermitWire.h"

namespace qv::test {

namespace {

uint8_t tochar(int x) { return static_cast<uint8_t>(x + 32); }
int unchar(uint8_t c) { return c - 32; }

std::string CheckOf(std::string_view covered, int type) {
  uint32_t sum = 0;
  for (uint8_t c : covered) sum += c;
  std::string out;
  if (type == 1) {
    out += static_cast<char>(tochar(((sum & 255) + ((sum & 255) >> 6)) & 63));
  } else if (type == 2) {
    out += static_cast<char>(tochar((sum >> 6) & 63));
    out += static_cast<char>(tochar(sum & 63));
  } else {
    uint32_t crc = 0;
    for (uint8_t c : covered) {
      for (int i = 0; i < 8; ++i) {
        crc = ((c ^ crc) & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
        c >>= 1;
      }
    }
    out += static_cast<char>(tochar((crc >> 12) & 15));
    out += static_cast<char>(tochar((crc >> 6) & 63));
    out += static_cast<char>(tochar(crc & 63));
  }
  return out;
}

}  // namespace

std::vector<WirePacket> ParsePackets(std::string_view s, int checkType) {
  std::vector<WirePacket> out;
  size_t i = 0;
  while ((i = s.find('\x01', i)) != std::string_view::npos) {
    if (i + 4 > s.size()) break;
    WirePacket p;
    const size_t start = i + 1;
    p.len = unchar(s[start]);
    p.seq = unchar(s[start + 1]);
    p.type = s[start + 2];
    const int ct = p.type == 'S' ? 1 : checkType;
    size_t dataStart = start + 3;
    int dataLen = 0;
    if (p.len == 0) {
      p.extended = true;
      if (start + 6 > s.size()) break;
      const int lenx = unchar(s[start + 3]) * 95 + unchar(s[start + 4]);
      dataStart = start + 6;
      dataLen = lenx - ct;
      if (s.substr(start + 5, 1) != CheckOf(s.substr(start, 5), 1)) dataLen = -1;
    } else {
      dataLen = p.len - 2 - ct;
    }
    if (dataLen < 0 || dataStart + dataLen + ct > s.size()) {
      i = start;
      continue;
    }
    p.data = std::string(s.substr(dataStart, dataLen));
    p.checkOk = s.substr(dataStart + dataLen, ct) ==
                CheckOf(s.substr(start, dataStart + dataLen - start), ct);
    out.push_back(p);
    i = dataStart + dataLen + ct;
  }
  return out;
}

std::string DecodeData(std::string_view f, const Prefixes& p) {
  std::string out;
  for (size_t i = 0; i < f.size();) {
    int count = 1;
    uint8_t c = f[i++];
    if (p.repeat != 0 && c == p.repeat && i < f.size()) {
      count = unchar(static_cast<uint8_t>(f[i++]));
      c = f[i++];
    }
    uint8_t hi = 0;
    if (p.hibit != 0 && c == p.hibit) {
      hi = 128;
      c = f[i++];
    }
    if (c == p.ctl) {
      c = f[i++];
      const uint8_t c7 = c & 127;
      const bool literal =
          c7 == p.ctl || (p.hibit != 0 && c7 == p.hibit) || (p.repeat != 0 && c7 == p.repeat);
      if (!literal) c = static_cast<uint8_t>(c ^ 64);
    }
    out.append(static_cast<size_t>(count), static_cast<char>(c | hi));
  }
  return out;
}

std::string MakePacket(char type, int seq, std::string_view data, int checkType) {
  std::string covered;
  covered += static_cast<char>(tochar(static_cast<int>(data.size()) + 2 + checkType));
  covered += static_cast<char>(tochar(seq));
  covered += type;
  covered += data;
  return "\x01" + covered + CheckOf(covered, checkType) + "\r";
}

}  // namespace qv::test
