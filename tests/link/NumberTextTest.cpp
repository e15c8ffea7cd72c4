#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/NumberText.h"

namespace qv {
namespace {

struct ParseRow {
  const char* text;
  std::optional<double> value;
};

TEST(NumberText, ParsesTheFieldGrammarAndNothingElse) {
  const ParseRow rows[] = {
      {"5", 5},
      {"  12  ", 12},
      {"+3", 3},
      {"-3", -3},
      {"1.5", 1.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"25E-1", 2.5},
      {"007", 7},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"e3", std::nullopt},
      {"5 5", std::nullopt},
      {"0x1A", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1,5", std::nullopt},
      {"5\r", std::nullopt},
      {"\t5", std::nullopt},
      {"--5", std::nullopt},
      {"1e999", std::nullopt},
      {"@2", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseNumber(row.text, "."), row.value) << '"' << row.text << '"';
  }
}

// Terminals write "." or the separator of the PC's region; both are read.
TEST(NumberText, ReadsThePointAndTheRegionalSeparator) {
  const struct {
    const char* text;
    const char* separator;
    std::optional<double> value;
  } rows[] = {
      {"5,0", ",", 5},
      {"1,5", ",", 1.5},
      {"1.5", ",", 1.5},
      {",5", ",", 0.5},
      {"1,5e2", ",", 150},
      {"1,5,0", ",", std::nullopt},
      {"1.5,0", ",", std::nullopt},
      {"1,5", ".", std::nullopt},
      {"1'5", "'", 1.5},
      {"1\xC2\xB7"
       "5",
       "\xC2\xB7", 1.5},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseNumber(row.text, row.separator), row.value)
        << '"' << row.text << "\" with \"" << row.separator << '"';
  }
  EXPECT_EQ(FormatGeneral(1.5, ","), "1,5");
}

TEST(NumberText, FormatsInGeneralFormat) {
  const std::pair<double, const char*> rows[] = {
      {0, "0"},
      {-0.0, "0"},
      {12345, "12345"},
      {335, "335"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {1.5e-7, "1.5E-7"},
      {2.0 / 3, "0.666666666666667"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(FormatGeneral(value, "."), text) << value;
}

}  // namespace
}  // namespace qv
