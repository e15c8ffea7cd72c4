#include "termsim/Session.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "lineio/ByteText.h"
#include "lineio/FdWait.h"
#include "termsim/Messages.h"

namespace qvtools {

namespace {

std::string Shown(unsigned char reply) {
  return "\"" + EncodeEscapes(std::string(1, static_cast<char>(reply))) + "\"";
}

const char* KindName(StepKind kind) {
  switch (kind) {
    case StepKind::Record:
      return "record";
    case StepKind::BadLength:
      return "bad-length record";
    case StepKind::BadChecksum:
      return "bad-checksum record";
    case StepKind::Abandon:
      return "abandoned message";
    case StepKind::Noise:
      return "noise";
    case StepKind::Reader:
      return "reader string";
    case StepKind::Eot:
      return "EOT";
  }
  return "step";
}

// Noise never holds STX (it would open a message) or EOT (it would start an upload).
char NoiseByte(std::mt19937_64& rng) {
  for (;;) {
    const char c = static_cast<char>(rng() & 0xFF);
    if (c != kStx && c != kEot) return c;
  }
}

}  // namespace

std::string StepLabel(const Step& step, size_t index) {
  return std::string(KindName(step.kind)) + " " + std::to_string(index + 1);
}

Session::Session(int lineFd, SessionOptions options, std::ostream& log)
    : fd_(lineFd), options_(std::move(options)), log_(log), rng_(options_.seed) {}

void Session::Run(const std::vector<Step>& steps) {
  if (!options_.rawFraming) {
    for (size_t i = 0; i < steps.size(); ++i) {
      if (BreaksFraming(steps[i].bytes)) {
        throw std::invalid_argument(StepLabel(steps[i], i) +
                                    " holds STX, ETX or ESC, which would break its framing "
                                    "(--raw-framing sends it anyway)");
      }
    }
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0 && options_.gap.count() > 0) std::this_thread::sleep_for(options_.gap);
    if (options_.verbose) {
      log_ << StepLabel(steps[i], i) << ": " << EncodeEscapes(steps[i].bytes) << '\n';
    }
    ++result_.steps;
    RunStep(steps[i]);
  }
  // Nothing may follow the last step's reply.
  while (auto stray = ReadByte(fd_, Deadline::In(options_.quietTime))) {
    CountReply(*stray);
    Mismatch("unexpected " + Shown(*stray) + " after the last step");
  }
}

void Session::RunStep(const Step& step) {
  const std::string& data = step.bytes;
  std::string wire;
  switch (step.kind) {
    case StepKind::Record:
      wire = LengthMessage(data.size()) + ChecksumMessage(ByteSum(data)) + DataMessage(data);
      break;
    case StepKind::BadLength:
      wire = LengthMessage(data.size() + 1) + ChecksumMessage(ByteSum(data)) + DataMessage(data);
      break;
    case StepKind::BadChecksum:
      wire = LengthMessage(data.size()) + ChecksumMessage(ByteSum(data) + 1) + DataMessage(data);
      break;
    case StepKind::Abandon:
      wire = AbandonedMessage(data);
      break;
    case StepKind::Reader:
      wire = ReaderMessage(data);
      break;
    case StepKind::Noise:
      for (size_t i = 0; i < step.count; ++i) wire += NoiseByte(rng_);
      break;
    case StepKind::Eot:
      wire = std::string(1, kEot);
      break;
  }
  Send(wire);
  if (BreaksFraming(data)) {
    ReportRawReplies(data);
    return;
  }
  switch (step.kind) {
    case StepKind::Record:
      Expect(kAccepted, "record " + EncodeEscapes(data));
      break;
    case StepKind::BadLength:
      Expect(kRejected, "record with a wrong length " + EncodeEscapes(data));
      break;
    case StepKind::BadChecksum:
      Expect(kRejected, "record with a wrong checksum " + EncodeEscapes(data));
      break;
    case StepKind::Abandon:
    case StepKind::Reader:
      break;
    case StepKind::Noise:
      Expect(kOutsideMessage, "noise",
             static_cast<size_t>(std::count(wire.begin(), wire.end(), kEtx)));
      break;
    case StepKind::Eot:
      Expect(kOutsideMessage, "EOT");
      Upload();
      break;
  }
}

void Session::Send(const std::string& bytes) {
  WriteAll(fd_, bytes, Deadline::In(options_.replyTimeout));
}

void Session::CountReply(unsigned char reply) {
  if (reply == kAccepted) ++result_.accepted;
  if (reply == kRejected) ++result_.rejected;
  if (reply == kOutsideMessage) ++result_.outsideReplies;
}

void Session::Expect(char reply, const std::string& what, size_t count) {
  // One deadline for all of a step's replies: a receiver that stays silent costs one time-out.
  const auto deadline = Deadline::In(options_.replyTimeout);
  for (size_t i = 0; i < count; ++i) {
    const auto got = ReadByte(fd_, deadline);
    if (!got) {
      Mismatch(what + ": expected " + std::to_string(count) + " x " + Shown(reply) + ", got " +
               std::to_string(i) + ", then no reply");
      return;
    }
    CountReply(*got);
    if (*got != static_cast<unsigned char>(reply)) {
      Mismatch(what + ": expected " + Shown(reply) + ", got " + Shown(*got));
      // Whatever else the receiver sent about this step must not be taken for the next reply.
      DrainQuietly();
      return;
    }
  }
}

void Session::ReportRawReplies(const std::string& data) {
  std::string replies;
  while (auto got = ReadByte(fd_, Deadline::In(options_.quietTime))) {
    CountReply(*got);
    replies += static_cast<char>(*got);
  }
  log_ << "raw " << EncodeEscapes(data) << ": replies \"" << EncodeEscapes(replies) << "\"\n";
}

void Session::Upload() {
  ++result_.uploads;
  const UploadResult upload = ReceiveUpload(fd_, options_.upload);
  result_.filesReceived += upload.filesReceived;
  result_.transferSeconds += upload.transferSeconds;
  if (upload.resumeSeen) ++result_.resumesSeen;
  for (const auto& problem : upload.problems) Mismatch("upload: " + problem);
}

void Session::Mismatch(const std::string& what) {
  ++result_.mismatches;
  log_ << "MISMATCH " << what << '\n';
}

void Session::DrainQuietly() {
  while (auto stray = ReadByte(fd_, Deadline::In(options_.quietTime))) CountReply(*stray);
}

}  // namespace qvtools
