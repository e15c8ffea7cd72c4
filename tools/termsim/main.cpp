// qv-termsim: plays the KR418 terminal (or a serial barcode reader) on a serial line, so the
// program can be watched and tested with no hardware. Its exit code says whether every reply,
// every uploaded file and the resume command came as expected.
#include <unistd.h>
#include <fstream>
#include <iostream>
#include <iterator>

#include "lineio/Args.h"
#include "lineio/ByteText.h"
#include "lineio/RawLine.h"
#include "termsim/Session.h"

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitMismatch = 1;
constexpr int kExitSetup = 2;

constexpr const char* kUsage = R"(usage: qv-termsim --line DEVICE [options] STEP...
Plays the terminal's side of the line. Steps run in the order given:
  --record TEXT        length, checksum and data messages; expects "o"
  --records FILE       one record per line of FILE, each as --record
  --bad-length TEXT    announces one character more than it sends; expects "k"
  --bad-checksum TEXT  announces a byte sum one higher; expects "k"
  --abandon TEXT       STX "@2" TEXT, then ESC instead of ETX; expects nothing
  --noise N            N random bytes outside a message (never STX or EOT); expects "?" per ETX
  --reader TEXT        STX TEXT ETX as a barcode reader sends it; expects nothing
  --readers FILE       one reading per line of FILE, each as --reader
  --eot                EOT; expects "?", receives the upload with a Kermit receiver, expects
                       the resume command "\001$ GL:\r"
TEXT and the lines of FILE may hold \r \n \t \e \0 \\ and \xHH. Records holding STX, ETX or
ESC are refused, since they would end or restart the message inside the receiver, unless
--raw-framing is given: then they are sent as they are and the replies are only reported.
Line:
  --line DEVICE         serial device or pseudo-terminal (required)
  --baud N --parity none|even|odd|mark|space --data-bits N --stop-bits N   (9600 none 8 1)
Upload:
  --download DIR        folder for received files, created if missing, must be empty
                        (default ./qv-download)
  --compare DIR         the received files must equal DIR's files byte for byte
  --receiver PROG       Kermit receiver program (default gkermit)
  --receiver-arg ARG    an argument for it; the first one replaces the default -r -i -P -q
  --transfer-timeout MS longest wait for the whole transfer (default 300000)
  --resume-timeout MS   longest wait for the resume command after it (default 15000)
Other:
  --timeout MS          longest wait for each reply (default 5000)
  --quiet-ms MS         silence that proves no more replies are coming (default 300)
  --gap-ms MS           pause between steps (default 0)
  --seed N              noise seed (default 1)
  --verbose             print every step
Exit status: 0 everything as expected, 1 a mismatch, 2 bad options or the line failed.
)";

struct Options {
  std::string line;
  qvtools::LineSettings settings;
  qvtools::SessionOptions session;
  std::vector<qvtools::Step> steps;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qvtools::UsageError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Text(qvtools::Args& args) {
  try {
    return qvtools::DecodeEscapes(args.Value());
  } catch (const std::invalid_argument& e) {
    throw qvtools::UsageError(e.what());
  }
}

void AddFileSteps(Options& options, qvtools::StepKind kind, const std::string& path) {
  try {
    for (auto& record : qvtools::SplitRecords(ReadFile(path))) {
      options.steps.push_back({kind, std::move(record)});
    }
  } catch (const std::invalid_argument& e) {
    throw qvtools::UsageError(path + ": " + e.what());
  }
}

Options Parse(int argc, char** argv) {
  using qvtools::StepKind;
  using std::chrono::milliseconds;
  Options options;
  auto& session = options.session;
  auto& upload = session.upload;
  bool defaultReceiverArgs = true;
  qvtools::Args args(argc, argv,
                     {{"line", true},           {"record", true},       {"records", true},
                      {"bad-length", true},     {"bad-checksum", true}, {"abandon", true},
                      {"noise", true},          {"reader", true},       {"readers", true},
                      {"eot", false},           {"download", true},     {"compare", true},
                      {"receiver", true},       {"receiver-arg", true}, {"transfer-timeout", true},
                      {"resume-timeout", true}, {"timeout", true},      {"quiet-ms", true},
                      {"gap-ms", true},         {"seed", true},         {"raw-framing", false},
                      {"verbose", false}});
  while (args.More()) {
    const std::string option = args.Next();
    if (args.LineOption(option, options.settings)) continue;
    if (option == "--line")
      options.line = args.Value();
    else if (option == "--record")
      options.steps.push_back({StepKind::Record, Text(args)});
    else if (option == "--records")
      AddFileSteps(options, StepKind::Record, args.Value());
    else if (option == "--bad-length")
      options.steps.push_back({StepKind::BadLength, Text(args)});
    else if (option == "--bad-checksum")
      options.steps.push_back({StepKind::BadChecksum, Text(args)});
    else if (option == "--abandon")
      options.steps.push_back({StepKind::Abandon, Text(args)});
    else if (option == "--noise")
      options.steps.push_back({StepKind::Noise, "", static_cast<size_t>(args.Int(1, 1 << 24))});
    else if (option == "--reader")
      options.steps.push_back({StepKind::Reader, Text(args)});
    else if (option == "--readers")
      AddFileSteps(options, StepKind::Reader, args.Value());
    else if (option == "--eot")
      options.steps.push_back({StepKind::Eot, ""});
    else if (option == "--download")
      upload.downloadDir = args.Value();
    else if (option == "--compare")
      upload.compareDir = args.Value();
    else if (option == "--receiver")
      upload.receiver.front() = args.Value();
    else if (option == "--receiver-arg") {
      if (defaultReceiverArgs) upload.receiver.resize(1);
      defaultReceiverArgs = false;
      upload.receiver.push_back(args.Value());
    } else if (option == "--transfer-timeout")
      upload.transferTimeout = milliseconds(args.Int(1, 86400000));
    else if (option == "--resume-timeout")
      upload.resumeTimeout = milliseconds(args.Int(1, 86400000));
    else if (option == "--timeout")
      session.replyTimeout = milliseconds(args.Int(1, 3600000));
    else if (option == "--quiet-ms")
      session.quietTime = milliseconds(args.Int(1, 3600000));
    else if (option == "--gap-ms")
      session.gap = milliseconds(args.Int(0, 3600000));
    else if (option == "--seed")
      session.seed = static_cast<uint64_t>(args.Int(0, INT64_MAX));
    else if (option == "--raw-framing")
      session.rawFraming = true;
    else if (option == "--verbose")
      session.verbose = true;
    else if (option == "--help") {
      std::cout << kUsage;
      std::exit(kExitMatched);
    } else {
      throw qvtools::UsageError("unknown option " + option);
    }
  }
  if (options.line.empty()) throw qvtools::UsageError("--line is required");
  if (options.steps.empty()) throw qvtools::UsageError("no steps given");
  return options;
}

void PrintSummary(const qvtools::SessionResult& r) {
  std::cout << "steps " << r.steps << ", replies: \"o\" " << r.accepted << ", \"k\" " << r.rejected
            << ", \"?\" " << r.outsideReplies << '\n';
  if (r.uploads > 0) {
    std::cout << "uploads " << r.uploads << ", files received " << r.filesReceived
              << ", resume commands " << r.resumesSeen << ", transfer seconds " << r.transferSeconds
              << '\n';
  }
  std::cout << (r.Ok() ? "result: all as expected" : "result: MISMATCHES ")
            << (r.Ok() ? "" : std::to_string(r.mismatches)) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const qvtools::UsageError& e) {
    std::cerr << "qv-termsim: " << e.what() << "\n\n" << kUsage;
    return kExitSetup;
  }
  try {
    const int fd = qvtools::OpenRawLine(options.line, options.settings);
    qvtools::Session session(fd, options.session, std::cerr);
    session.Run(options.steps);
    close(fd);
    PrintSummary(session.Result());
    return session.Result().Ok() ? kExitMatched : kExitMismatch;
  } catch (const std::exception& e) {
    std::cerr << "qv-termsim: " << e.what() << "\n";
    return kExitSetup;
  }
}
