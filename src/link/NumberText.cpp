#include "link/NumberText.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <locale>
#include <stdexcept>

namespace qv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Moves `pos` past the digits at it, copying them to `out`; returns how many there were.
size_t TakeDigits(std::string_view text, size_t& pos, std::string& out) {
  const size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) out += text[pos++];
  return pos - start;
}

void TakeSign(std::string_view text, size_t& pos, std::string& out) {
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    if (text[pos] == '-') out += '-';
    ++pos;
  }
}

}  // namespace

std::string DecimalSeparator() {
  const char* point = std::localeconv()->decimal_point;
  return (point != nullptr && *point != '\0') ? point : ".";
}

std::string RegionalDecimalSeparator() {
  // The program keeps the C library's numeric locale at "C" for the figures it writes, so the
  // user's own separator is read from the environment's locale, without changing any.
  try {
    const char point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    return point != '\0' ? std::string(1, point) : ".";
  } catch (const std::runtime_error&) {
    return ".";  // a locale the system does not have: only "." is known
  }
}

std::optional<double> ParseNumber(std::string_view text, const std::string& separator) {
  // The text is checked against the grammar and rewritten in the one form from_chars reads
  // ("-12.5e3"), so that nothing the grammar refuses can slip through a library parser.
  std::string normal;
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  TakeSign(text, pos, normal);
  size_t digits = TakeDigits(text, pos, normal);
  const std::string_view rest = text.substr(pos);
  const size_t mark = rest.starts_with('.')                               ? 1
                      : !separator.empty() && rest.starts_with(separator) ? separator.size()
                                                                          : 0;
  if (mark != 0) {
    pos += mark;
    normal += '.';
    digits += TakeDigits(text, pos, normal);
  }
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    ++pos;
    normal += 'e';
    TakeSign(text, pos, normal);
    if (TakeDigits(text, pos, normal) == 0) return std::nullopt;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos != text.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return value;
}

std::string FormatGeneral(double value, const std::string& separator) {
  if (value == 0) value = 0;  // no "-0"
  // std::to_chars always writes "." and never looks at the locale; the separator goes in after.
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  std::string out(text, result.ptr);
  for (char& c : out) c = (c == 'e') ? 'E' : c;
  if (const size_t dot = out.find('.'); dot != std::string::npos) {
    out.replace(dot, 1, separator);
  }
  // Exponents are written the short way: 1E20, 1.5E-7.
  if (const size_t e = out.find('E'); e != std::string::npos) {
    std::string exponent = out.substr(e + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '+' || negative) exponent.erase(0, 1);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    out = out.substr(0, e + 1) + (negative ? "-" : "") + exponent;
  }
  return out;
}

}  // namespace qv
