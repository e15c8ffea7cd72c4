#pragma once
// The service's log: its status lines appended to a file, each one handed to the system the
// moment it is complete, so that a line is in the file while the service still runs (and
// survives the service's crash); in a console the same lines go to standard error too.
//
//   Win32LogFile()        nothing open yet; Stream() writes nowhere
//   Open(path, mirror)    0, or our code for why `path` (UTF-8) cannot be opened for appending
//                         (the file is made when missing); `mirror`, when not null, gets
//                         every line as well
//   Stream()              the stream to write status lines to, one "\n"-ended line at a time
//
// Others may read, rename or delete the file while the service writes it (a log viewer, a
// rotation). Windows builds only. Thread: one writer at a time; the service writes from the
// thread that serves the line only.
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace qv::service {

class Win32LogFile : private std::streambuf {
 public:
  Win32LogFile();
  ~Win32LogFile() override;
  Win32LogFile(const Win32LogFile&) = delete;
  Win32LogFile& operator=(const Win32LogFile&) = delete;

  int Open(std::string_view path, std::ostream* mirror);
  std::ostream& Stream() { return stream_; }

 private:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  void WriteLine();

  struct Handle;
  std::unique_ptr<Handle> file_;
  std::ostream* mirror_ = nullptr;
  std::string line_;  // the line being written, until its "\n"
  std::ostream stream_;
};

}  // namespace qv::service
