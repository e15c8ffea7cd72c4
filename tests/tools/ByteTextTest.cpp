#include <gtest/gtest.h>

#include <stdexcept>

#include "lineio/ByteText.h"

namespace {

using qvtools::DecodeEscapes;
using qvtools::EncodeEscapes;
using qvtools::SplitRecords;

TEST(ByteText, EveryByteSurvivesEncodeAndDecode) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = EncodeEscapes(all);
  EXPECT_EQ(text.find('\n'), std::string::npos) << "an encoded record must fit on one line";
  EXPECT_EQ(DecodeEscapes(text), all);
}

TEST(ByteText, DecodesEscapes) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"(A\r\n)", "A\r\n"},
      {R"(\x00\xff\xE8)", std::string("\0\xFF\xE8", 3)},
      {R"(\e\t\\x)", "\x1B\t\\x"},
      {R"(\0)", std::string(1, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEscapes(c.text), c.bytes) << c.text;
}

TEST(ByteText, RefusesBrokenEscapes) {
  for (const char* text : {"abc\\", "\\q", "\\x4", "\\xg0"}) {
    EXPECT_THROW(DecodeEscapes(text), std::invalid_argument) << text;
  }
}

TEST(ByteText, SplitsRecordsAtLineFeedsKeepingEmptyOnes) {
  EXPECT_EQ(SplitRecords("a\\r\n\nb"), (std::vector<std::string>{"a\r", "", "b"}));
  EXPECT_EQ(SplitRecords("a\n"), (std::vector<std::string>{"a"}));
}

}  // namespace
