// The upload benchmark times transfers from qv-linesim's capture, so the capture must hold
// every byte once, in the right direction, stamped when it reached the far end (not when it
// entered the cable).
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "lineio/FdWait.h"
#include "support/LineEnds.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

struct Arrivals {
  std::string bytes;
  std::vector<int64_t> micros;  // one per byte
};

uint64_t LittleEndian(const std::string& blob, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<uint8_t>(blob.at(at + static_cast<size_t>(i)));
  }
  return value;
}

std::array<Arrivals, 2> ReadCapture(const std::string& blob) {
  std::array<Arrivals, 2> out;
  for (size_t at = 0; at < blob.size();) {
    const auto direction = LittleEndian(blob, at, 1);
    const auto micros = static_cast<int64_t>(LittleEndian(blob, at + 1, 8));
    const auto length = LittleEndian(blob, at + 9, 4);
    at += 13;
    EXPECT_LE(direction, 1u);
    EXPECT_LE(at + length, blob.size()) << "record cut short";
    auto& d = out.at(direction);
    d.bytes += blob.substr(at, length);
    d.micros.insert(d.micros.end(), length, micros);
    at += length;
  }
  return out;
}

TEST(LineCapture, RecordsEachByteWhenItArrives) {
  qv::test::TempDir dir;
  const auto capture = (dir.Path() / "capture.bin").string();
  auto cable = qv::test::StartCable({"--baud", "9600", "--latency-ms", "20", "--capture", capture});
  const int a = qv::test::OpenEnd(cable.endA);
  const int b = qv::test::OpenEnd(cable.endB);
  const std::string toB = "\x01(pk S~* @-#Y1~ 0___-+D0123456789abcdefghijklmn\r";
  const std::string toA = "\x01&!Y:\r";
  qvtools::WriteAll(a, toB, qvtools::Deadline::In(5s));
  EXPECT_EQ(qv::test::ReadFor(b, toB.size(), 5s), toB);
  qvtools::WriteAll(b, toA, qvtools::Deadline::In(5s));
  EXPECT_EQ(qv::test::ReadFor(a, toA.size(), 5s), toA);
  close(a);
  close(b);
  cable.process->Signal(SIGTERM);
  ASSERT_EQ(cable.process->Finish(5s), 0) << cable.process->Errors();

  const auto arrivals = ReadCapture(qv::test::ReadFileBytes(capture));
  EXPECT_EQ(arrivals[0].bytes, toB);
  EXPECT_EQ(arrivals[1].bytes, toA);
  for (const auto& d : arrivals) {
    EXPECT_TRUE(std::is_sorted(d.micros.begin(), d.micros.end()));
  }
  // Written at once, the bytes still arrive paced: 1,042 microseconds a character at 9600
  // baud, 8N1. Stamped on entry they would all share one time.
  const int64_t spread = arrivals[0].micros.back() - arrivals[0].micros.front();
  EXPECT_GE(spread, static_cast<int64_t>(toB.size() - 1) * 1042 * 9 / 10);
  // The reply was written after the last byte to B arrived, and takes the latency to cross.
  EXPECT_GE(arrivals[1].micros.front() - arrivals[0].micros.back(), 20000);
}

}  // namespace
