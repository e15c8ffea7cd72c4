#include "termsim/Messages.h"

namespace qvtools {

namespace {

std::string Framed(std::string_view marker, std::string_view body) {
  std::string out;
  out.reserve(body.size() + 4);
  out += kStx;
  out += marker;
  out += body;
  out += kEtx;
  return out;
}

}  // namespace

uint64_t ByteSum(std::string_view data) {
  uint64_t sum = 0;
  for (const char c : data) sum += static_cast<unsigned char>(c);
  return sum;
}

std::string LengthMessage(uint64_t length) { return Framed("@1", std::to_string(length)); }
std::string ChecksumMessage(uint64_t sum) { return Framed("@3", std::to_string(sum)); }
std::string DataMessage(std::string_view data) { return Framed("@2", data); }
std::string ReaderMessage(std::string_view text) { return Framed("", text); }

std::string AbandonedMessage(std::string_view data) {
  std::string out = Framed("@2", data);
  out.back() = kEsc;
  return out;
}

bool BreaksFraming(std::string_view data) {
  return data.find_first_of(std::string_view("\x02\x03\x1B", 3)) != std::string_view::npos;
}

}  // namespace qvtools
