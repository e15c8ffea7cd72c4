#pragma once
// The terminal's side of an upload: after its EOT was answered, a real Kermit receiver takes
// the files from the line, and the resume command must follow.
//
//   ReceiveUpload(lineFd, options)  runs the receiver program on a pseudo-terminal of its own
//                                   and relays between it and the line until the resume
//                                   command has arrived (or a time-out); then compares the
//                                   download folder with the source folder when one is given
//
// Relaying, rather than handing the line itself to the receiver, lets the resume command be
// recognised and kept from the receiver, and lets an upload with no files (only the resume
// command arrives) end cleanly by stopping the receiver.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qvtools {

struct UploadOptions {
  std::string downloadDir = "qv-download";
  std::optional<std::string> compareDir;
  // Image mode keeps binary files intact; -P keeps the names exactly as sent.
  std::vector<std::string> receiver = {"gkermit", "-r", "-i", "-P", "-q"};
  std::chrono::milliseconds transferTimeout{300000};
  std::chrono::milliseconds resumeTimeout{15000};
};

struct UploadResult {
  bool resumeSeen = false;
  std::optional<int> receiverExit;  // absent when the receiver had to be stopped
  size_t filesReceived = 0;
  std::vector<std::string> problems;
  double transferSeconds = 0;  // from the first byte of the transfer to the receiver's end
};

UploadResult ReceiveUpload(int lineFd, const UploadOptions& options);

}  // namespace qvtools
