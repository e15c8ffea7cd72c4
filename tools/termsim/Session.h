#pragma once
// A scripted run of the terminal (or barcode reader) against a receiver on the line.
//
//   Session(lineFd, options, log)  log gets one line per mismatch (and per step when verbose)
//   Run(steps)                     sends every step in order and checks each reply; throws
//                                  std::invalid_argument before sending anything when a
//                                  step would break framing and raw framing is not allowed
//   Result()                       the tally; Result().Ok() is the tool's verdict
//
// Replies checked, as the receiver gives them:
//   good record      three messages (length, checksum, data)   -> "o"
//   bad length       the length message announces one more      -> "k"
//   bad checksum     the checksum message announces one more    -> "k"
//   abandoned        STX "@2" data ESC                          -> nothing
//   noise            bytes outside a message, no STX or EOT     -> "?" for each ETX among them
//   reader string    STX text ETX                               -> nothing
//   EOT              outside a message                          -> "?", the upload, resume
// A step expecting nothing is not waited on: a stray reply shows up at the next read, and
// the run ends with a quiet period in which nothing may arrive.
//
// Records and readings holding STX, ETX or ESC are refused unless raw framing is allowed; then
// they go out as they are, to see how a receiver copes, and whatever comes back within the
// quiet period is reported, not judged.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "termsim/Upload.h"

namespace qvtools {

enum class StepKind { Record, BadLength, BadChecksum, Abandon, Noise, Reader, Eot };

struct Step {
  StepKind kind;
  std::string bytes;  // the record or reading
  size_t count = 0;   // noise bytes
};

struct SessionOptions {
  std::chrono::milliseconds replyTimeout{5000};
  std::chrono::milliseconds quietTime{300};
  std::chrono::milliseconds gap{0};  // pause between steps, to watch a run go by
  bool rawFraming = false;
  uint64_t seed = 1;
  bool verbose = false;
  UploadOptions upload;
};

struct SessionResult {
  size_t steps = 0;
  size_t accepted = 0;        // "o" received
  size_t rejected = 0;        // "k" received
  size_t outsideReplies = 0;  // "?" received
  size_t mismatches = 0;
  size_t uploads = 0;
  size_t filesReceived = 0;
  size_t resumesSeen = 0;
  double transferSeconds = 0;
  bool Ok() const { return mismatches == 0; }
};

class Session {
 public:
  Session(int lineFd, SessionOptions options, std::ostream& log);
  void Run(const std::vector<Step>& steps);
  const SessionResult& Result() const { return result_; }

 private:
  void RunStep(const Step& step);
  void Send(const std::string& bytes);
  void Expect(char reply, const std::string& what, size_t count = 1);
  void ReportRawReplies(const std::string& data);
  void Upload();
  void Mismatch(const std::string& what);
  void CountReply(unsigned char reply);
  void DrainQuietly();

  int fd_;
  SessionOptions options_;
  std::ostream& log_;
  SessionResult result_;
  std::mt19937_64 rng_;
};

// "record 12" style label of a step, for messages.
std::string StepLabel(const Step& step, size_t index);

}  // namespace qvtools
