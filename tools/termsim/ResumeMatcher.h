#pragma once
// Finds the resume command in the byte stream from the receiver while the rest of the stream
// goes on to the Kermit program.
//
//   Feed(bytes)  returns the bytes to pass on; bytes that may begin the resume command are held
//                back until they turn out not to
//   Seen()       the whole command has arrived (it is never passed on)
//   Stray()      bytes seen after the command
#include <string>
#include <string_view>

namespace qvtools {

class ResumeMatcher {
 public:
  std::string Feed(std::string_view bytes);
  bool Seen() const { return seen_; }
  const std::string& Stray() const { return stray_; }

 private:
  std::string held_;
  bool seen_ = false;
  std::string stray_;
};

}  // namespace qvtools
