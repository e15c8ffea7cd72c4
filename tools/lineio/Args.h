#pragma once
// A tool's command line read option by option through getopt_long: long options ("--name
// VALUE" or "--name=VALUE", any unambiguous abbreviation), -h for --help.
//
//   Args(argc, argv, options)  the tool's own options; the line options below and --help are
//                              known to every tool
//   More()                   reads the next option; false once none is left
//   Next()                   the option just read, as "--name"
//   Value()                  the value that followed it
//   Int(min, max)            that value as a whole number in [min, max]
//   Real(min, max)           that value as a number in [min, max]
//   LineOption(settings)     takes --baud/--parity/--data-bits/--stop-bits if it is one
//
// Every fault throws UsageError with a message naming the option: an unknown option, a missing
// value, a word that is no option. getopt_long keeps its place in globals: one Args at a time.
#include <getopt.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lineio/RawLine.h"

namespace qvtools {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ArgOption {
  const char* name;  // without the leading "--"
  bool takesValue;
};

class Args {
 public:
  Args(int argc, char** argv, const std::vector<ArgOption>& options);
  bool More();
  const std::string& Next() const { return current_; }
  std::string Value() const;
  long long Int(long long min, long long max) const;
  double Real(double min, double max) const;
  bool LineOption(const std::string& option, LineSettings& settings) const;

 private:
  int argc_;
  char** argv_;
  std::vector<option> table_;
  std::string current_;
  const char* value_ = nullptr;
};

}  // namespace qvtools
