#include "lineio/Args.h"

#include <cstdlib>

namespace qvtools {

namespace {

constexpr ArgOption kCommonOptions[] = {
    {"baud", true}, {"parity", true}, {"data-bits", true}, {"stop-bits", true}, {"help", false}};

// getopt_long's answer for the table entry at `index`; below it, its own answers.
constexpr int kFirstEntry = 256;

}  // namespace

Args::Args(int argc, char** argv, const std::vector<ArgOption>& options)
    : argc_(argc), argv_(argv) {
  std::vector<ArgOption> all(options);
  all.insert(all.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
  for (const ArgOption& o : all) {
    table_.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr,
                      kFirstEntry + static_cast<int>(table_.size())});
  }
  table_.push_back({nullptr, 0, nullptr, 0});
  optind = 0;  // a fresh scan, whatever an earlier one left behind
  opterr = 0;  // the faults are ours to word
}

bool Args::More() {
  // "+": stop at the first word that is no option; ":" tells a missing value from an unknown
  // option.
  const int got = getopt_long(argc_, argv_, "+:h", table_.data(), nullptr);
  if (got == -1) {
    if (optind < argc_) throw UsageError(std::string("unknown option ") + argv_[optind]);
    return false;
  }
  const std::string word = argv_[optind - 1];
  if (got == ':') throw UsageError(word + " needs a value");
  if (got == '?') throw UsageError("unknown option " + word);
  current_ = got == 'h' ? "--help" : std::string("--") + table_[got - kFirstEntry].name;
  value_ = optarg;
  return true;
}

std::string Args::Value() const {
  if (value_ == nullptr) throw std::logic_error(current_ + " takes no value");
  return value_;
}

long long Args::Int(long long min, long long max) const {
  const std::string text = Value();
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < min || v > max) {
    throw UsageError(current_ + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + text + "'");
  }
  return v;
}

double Args::Real(double min, double max) const {
  const std::string text = Value();
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(v >= min && v <= max)) {
    throw UsageError(current_ + " needs a number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not '" + text + "'");
  }
  return v;
}

bool Args::LineOption(const std::string& option, LineSettings& settings) const {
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
