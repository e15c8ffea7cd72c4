#pragma once
// Numbers of the terminal's length and checksum fields, and numbers in the status log.
//
//   ParseNumber(text, sep)      the value of a decimal text, or nothing when it is no number
//   FormatGeneral(value, sep)   up to 15 significant digits, no decimals for an integral value
//   DecimalSeparator()          the C library's decimal separator (LC_NUMERIC), the default
//                               `sep` of FormatGeneral
//   RegionalDecimalSeparator()  the user's regional separator (the environment's locale,
//                               whatever LC_NUMERIC is), the default `sep` of ParseNumber
//
// The grammar of a number: optional blanks, an optional "+" or "-", digits with an optional
// decimal separator ("." or `sep`: terminals write either) and more digits (at least one digit in
// all), an optional exponent ("E" or "e", an optional sign, digits), optional blanks, and nothing
// else. Empty text, hex forms, "inf", "nan" and values beyond the range of a double are no number.
// Thread: any (reads the C locale, which the program sets once at start).
#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string DecimalSeparator();
std::string RegionalDecimalSeparator();
std::optional<double> ParseNumber(std::string_view text,
                                  const std::string& separator = RegionalDecimalSeparator());
std::string FormatGeneral(double value, const std::string& separator = DecimalSeparator());

}  // namespace qv
