#pragma once
// Walks a command line option by option, for the tools' hand-written parsers.
//
//   More()                   options left
//   Next()                   the next option word
//   Value()                  the value that must follow the option just read
//   Int(min, max)            that value as a whole number in [min, max]
//   Real(min, max)           that value as a number in [min, max]
//   LineOption(settings)     consumes --baud/--parity/--data-bits/--stop-bits if it is one
//
// Every fault throws UsageError with a message naming the option.
#include <stdexcept>
#include <string>

#include "lineio/RawLine.h"

namespace qvtools {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool More() const { return next_ < argc_; }
  std::string Next();
  std::string Value();
  long long Int(long long min, long long max);
  double Real(double min, double max);
  bool LineOption(const std::string& option, LineSettings& settings);

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
  std::string current_;
};

}  // namespace qvtools
