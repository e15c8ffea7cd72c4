#include "lineio/Args.h"

#include <cstdlib>

namespace qvtools {

std::string Args::Next() {
  current_ = argv_[next_++];
  return current_;
}

std::string Args::Value() {
  if (!More()) throw UsageError(current_ + " needs a value");
  return argv_[next_++];
}

long long Args::Int(long long min, long long max) {
  const std::string text = Value();
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < min || v > max) {
    throw UsageError(current_ + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + text + "'");
  }
  return v;
}

double Args::Real(double min, double max) {
  const std::string text = Value();
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= min && v <= max)) {
    throw UsageError(current_ + " needs a number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + text + "'");
  }
  return v;
}

bool Args::LineOption(const std::string& option, LineSettings& settings) {
  if (option == "--baud") {
    settings.baud = static_cast<int>(Int(50, 4000000));
  } else if (option == "--parity") {
    try {
      settings.parity = ParseParity(Value());
    } catch (const LineError& e) {
      throw UsageError(e.what());
    }
  } else if (option == "--data-bits") {
    settings.dataBits = static_cast<int>(Int(5, 8));
  } else if (option == "--stop-bits") {
    settings.stopBits = static_cast<int>(Int(1, 2));
  } else {
    return false;
  }
  return true;
}

}  // namespace qvtools
