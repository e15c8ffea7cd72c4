#include "linesim/Cable.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sstream>

namespace qvtools {

namespace {

// An outbox this full means the far end is not reading; the sender is held back until it is.
constexpr size_t kOutboxLimit = 4096;

Clock::duration CharTime(const LineSettings& line) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / CharsPerSecond(line)));
}

}  // namespace

Cable::Cable(const CableOptions& options)
    : ends_{std::make_unique<PtyEnd>(options.linkA), std::make_unique<PtyEnd>(options.linkB)},
      linkA_(options.linkA),
      directions_{
          LineDirection(CharTime(options.line), options.latency, options.noise, options.seed),
          LineDirection(CharTime(options.line), options.latency, options.noise,
                        options.seed ^ 0x9E3779B97F4A7C15ULL)},
      reportEvery_(options.reportEvery),
      capture_(options.capturePath.empty() ? nullptr
                                           : std::make_unique<Capture>(options.capturePath)) {}

void Cable::Deliver(int d, Clock::time_point now) {
  const std::string arrived = directions_[d].TakeDue(now);
  if (!ends_[1 - d]) {
    lostUnplugged_ += arrived.size();
    return;
  }
  if (capture_ && !arrived.empty()) capture_->Delivered(d, now, arrived);
  outbox_[d] += arrived;
  const int fd = ends_[1 - d]->Master();
  while (!outbox_[d].empty()) {
    const ssize_t n = write(fd, outbox_[d].data(), outbox_[d].size());
    if (n > 0) {
      outbox_[d].erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // EAGAIN: the far end's input queue is full; POLLOUT tells when to go on
    }
  }
}

void Cable::ToggleEndA(std::ostream& out) {
  if (ends_[0]) {
    ends_[0].reset();
    ++unplugs_;
    // What was on its way to the adapter goes with it.
    lostUnplugged_ += outbox_[1].size() + directions_[1].TakeDue(Clock::time_point::max()).size();
    outbox_[1].clear();
    out << "A unplugged" << std::endl;
    return;
  }
  ends_[0] = std::make_unique<PtyEnd>(linkA_);
  out << "A " << ends_[0]->SlavePath() << std::endl;
}

void Cable::Take(int d, Clock::time_point now) {
  const size_t room = outbox_[d].size() >= kOutboxLimit ? 0 : directions_[d].Room(now);
  if (room == 0) return;
  char buf[4096];
  const ssize_t n = read(ends_[d]->Master(), buf, std::min(room, sizeof buf));
  if (n > 0) directions_[d].Accept(std::string_view(buf, static_cast<size_t>(n)), now);
}

void Cable::Run(int signalFd, std::ostream& out) {
  auto nextReport = Clock::now() + reportEvery_;
  for (;;) {
    auto now = Clock::now();
    Clock::time_point wake = now + std::chrono::seconds(1);
    pollfd fds[5];
    for (int d = 0; d < 2; ++d) {
      Deliver(d, now);
      if (auto due = directions_[d].NextDue()) wake = std::min(wake, *due);
      const bool canTake = outbox_[d].size() < kOutboxLimit && directions_[d].Room(now) > 0;
      if (!canTake && outbox_[d].size() < kOutboxLimit) {
        wake = std::min(wake, directions_[d].FifoFreesAt());
      }
      // poll skips a negative descriptor: an unplugged end is simply not watched.
      fds[d] = {ends_[d] ? ends_[d]->Master() : -1, static_cast<short>(canTake ? POLLIN : 0), 0};
      fds[2 + d] = {ends_[1 - d] ? ends_[1 - d]->Master() : -1,
                    static_cast<short>(outbox_[d].empty() ? 0 : POLLOUT), 0};
    }
    fds[4] = {signalFd, POLLIN, 0};
    if (reportEvery_.count() > 0) wake = std::min(wake, nextReport);

    const auto wait = std::max(wake - now, Clock::duration::zero());
    const timespec ts{
        static_cast<time_t>(wait / std::chrono::seconds(1)),
        static_cast<long>((wait % std::chrono::seconds(1)) / std::chrono::nanoseconds(1))};
    if (ppoll(fds, 5, &ts, nullptr) < 0 && errno != EINTR) ThrowOsError("ppoll");

    now = Clock::now();
    for (int d = 0; d < 2; ++d) {
      if (fds[d].revents & POLLIN) Take(d, now);
    }
    if (fds[4].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGUSR2) {
          ToggleEndA(out);
        } else if (info.ssi_signo == SIGUSR1) {
          out << Report() << std::flush;
        } else {
          return;
        }
      }
    }
    if (reportEvery_.count() > 0 && now >= nextReport) {
      out << Report() << std::flush;
      nextReport = now + reportEvery_;
    }
  }
}

std::string Cable::Report() const {
  std::ostringstream text;
  const char* names[2] = {"A->B", "B->A"};
  for (int d = 0; d < 2; ++d) {
    const auto& c = directions_[d].Counts();
    text << names[d] << " carried " << c.accepted << " bytes, delivered " << c.delivered
         << ", damaged " << c.damaged << ", dropped " << c.dropped << '\n';
  }
  if (unplugs_ > 0) {
    text << "A unplugged " << unplugs_ << " times, " << lostUnplugged_
         << " bytes for it lost meanwhile\n";
  }
  return text.str();
}

}  // namespace qvtools
