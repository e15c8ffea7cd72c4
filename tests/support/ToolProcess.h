#pragma once
// A tool started by a test, its standard output captured line by line.
//
//   ToolProcess(argv)      starts it (stdin /dev/null, stderr captured separately)
//   ReadLine(timeout)      the next line of its output, or nothing at the time-out
//   AwaitErrors(ready, timeout)   collects its output until ready(errors so far) holds; false
//                          at the time-out
//   AwaitErrors(text, timeout)    the same until `text` appears in its standard error
//   Signal(sig)            sends a signal
//   Finish(timeout)        waits for the end; the exit status (128 + signal when killed)
//   Output() / Errors()    everything captured so far, after Finish
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lineio/Child.h"

namespace qv::test {

class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& argv);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  bool AwaitErrors(const std::function<bool(const std::string&)>& ready,
                   std::chrono::milliseconds timeout);
  bool AwaitErrors(std::string_view text, std::chrono::milliseconds timeout);
  void Signal(int sig);
  int Finish(std::chrono::milliseconds timeout);
  const std::string& Output() const { return out_; }
  const std::string& Errors() const { return err_; }
  int Pid() const { return child_->Pid(); }

 private:
  void Collect(std::chrono::milliseconds timeout);

  int outPipe_ = -1;
  int errPipe_ = -1;
  std::optional<qvtools::Child> child_;
  std::string out_;
  size_t lineStart_ = 0;
  std::string err_;
};

}  // namespace qv::test
