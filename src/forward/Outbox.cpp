#include "forward/Outbox.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"

namespace qv::forward {
namespace {

// Rewrite once this much of the file is acknowledged lines, and they are most of it.
constexpr int64_t kCompactBytes = 1 << 20;

bool ReadNumber(std::string_view& text, uint64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

std::string RecordLine(const OutboxMessage& m) {
  return "R " + std::to_string(m.seq) + " " + m.text + "\n";
}

std::string DoneLine(uint64_t seq) { return "A " + std::to_string(seq) + "\n"; }

int ReadWhole(const std::string& path, std::string& bytes) {
  os::FileFacts facts;
  const int fd = os::OpenForReading(path, os::ReadShare::kAnyone, &facts);
  if (fd == err::kFileNotFound) return 0;
  if (fd < 0) return fd;
  bytes.resize(static_cast<size_t>(facts.size));
  const int64_t got = os::ReadAt(fd, reinterpret_cast<uint8_t*>(bytes.data()), facts.size, 0);
  ::close(fd);
  if (got < 0) return static_cast<int>(got);
  bytes.resize(static_cast<size_t>(got));
  return 0;
}

}  // namespace

int Outbox::Open(const std::string& path, int64_t limit, std::unique_ptr<Outbox>& outbox) {
  std::unique_ptr<Outbox> opened(new Outbox(path, limit));
  if (const int code = opened->Load(); code != 0) return code;
  outbox = std::move(opened);
  return 0;
}

Outbox::~Outbox() {
  if (fd_ >= 0) ::close(fd_);
}

int Outbox::Load() {
  std::string bytes;
  if (const int code = ReadWhole(path_, bytes); code != 0) return code;
  // A line a crash cut short was never flushed whole, so its record was never answered.
  const size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
  uint64_t last = 0;
  std::string_view rest(bytes.data(), whole);
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(line.size() + 1);
    const char kind = line.empty() ? '\0' : line[0];
    if (line.size() < 3) continue;
    line.remove_prefix(2);
    uint64_t seq = 0;
    if (!ReadNumber(line, seq)) continue;
    last = std::max(last, seq);
    if (kind == 'A') {
      done_ = std::max(done_, seq);
    } else if (kind == 'R' && line.starts_with(' ')) {
      waiting_.push_back({{seq, std::string(line.substr(1))}, false});
    }
  }
  std::erase_if(waiting_, [&](const Entry& e) { return e.message.seq <= done_; });
  if (last == 0) {
    last = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  }
  next_ = last + 1;
  bool created = false;
  fd_ = os::OpenForWriting(path_, os::WriteStart::kAppend, &created);
  if (fd_ < 0) return fd_;
  if (whole < bytes.size() && ::ftruncate(fd_, static_cast<off_t>(whole)) != 0) {
    return OsErrorCode(errno);
  }
  if (created) {
    if (const int code = os::FlushFolderOf(path_); code != 0) return code;
  }
  fileBytes_ = static_cast<int64_t>(whole);
  doneBytes_ = fileBytes_;
  for (const Entry& e : waiting_) doneBytes_ -= static_cast<int64_t>(RecordLine(e.message).size());
  return 0;
}

Outbox::AddResult Outbox::Add(const std::function<std::string(uint64_t seq)>& message) {
  const std::lock_guard lock(mutex_);
  if (static_cast<int64_t>(waiting_.size()) >= limit_) return {Added::kFull, 0, 0};
  OutboxMessage m{next_, message(next_)};
  const std::string line = RecordLine(m);
  const off_t start = static_cast<off_t>(fileBytes_);
  int code = os::WriteAll(fd_, line);
  if (code == 0) code = os::FlushToDisk(fd_);
  if (code != 0) {
    // Cut back to where it began, so the next message starts a line of its own.
    (void)!::ftruncate(fd_, start);
    return {Added::kFailed, code, 0};
  }
  ++next_;
  fileBytes_ += static_cast<int64_t>(line.size());
  waiting_.push_back({std::move(m), false});
  return {Added::kKept, 0, waiting_.back().message.seq};
}

std::vector<OutboxMessage> Outbox::Waiting(uint64_t from, size_t most) const {
  const std::lock_guard lock(mutex_);
  std::vector<OutboxMessage> out;
  auto it = std::lower_bound(waiting_.begin(), waiting_.end(), from,
                             [](const Entry& e, uint64_t seq) { return e.message.seq < seq; });
  for (; it != waiting_.end() && out.size() < most; ++it) {
    if (!it->acknowledged) out.push_back(it->message);
  }
  return out;
}

void Outbox::Acknowledge(uint64_t seq) {
  const std::lock_guard lock(mutex_);
  auto it = std::lower_bound(waiting_.begin(), waiting_.end(), seq,
                             [](const Entry& e, uint64_t s) { return e.message.seq < s; });
  if (it == waiting_.end() || it->message.seq != seq) return;
  it->acknowledged = true;
  const uint64_t before = done_;
  while (!waiting_.empty() && waiting_.front().acknowledged) {
    done_ = waiting_.front().message.seq;
    doneBytes_ += static_cast<int64_t>(RecordLine(waiting_.front().message).size());
    waiting_.pop_front();
  }
  if (done_ == before) return;
  const std::string line = DoneLine(done_);
  // Unflushed on purpose (see the header); a failed write only means a resend after a restart.
  if (os::WriteAll(fd_, line) == 0) {
    fileBytes_ += static_cast<int64_t>(line.size());
    doneBytes_ += static_cast<int64_t>(line.size());
  }
  CompactIfLarge();
}

size_t Outbox::Unsent() const {
  const std::lock_guard lock(mutex_);
  return waiting_.size();
}

// Under mutex_. A failed rewrite leaves the old file, which is still right, in use.
void Outbox::CompactIfLarge() {
  if (doneBytes_ < kCompactBytes || doneBytes_ < fileBytes_ / 2) return;
  // Messages acknowledged out of turn stay too: the last line's number is what the next
  // run counts on from.
  std::string bytes = DoneLine(done_);
  for (const Entry& e : waiting_) bytes += RecordLine(e.message);
  if (os::ReplaceFileContents(path_, bytes).code != 0) return;
  const int fd = os::OpenForWriting(path_, os::WriteStart::kAppend);
  if (fd < 0) return;
  ::close(fd_);
  fd_ = fd;
  fileBytes_ = static_cast<int64_t>(bytes.size());
  doneBytes_ = static_cast<int64_t>(DoneLine(0).size());
}

}  // namespace qv::forward
