#pragma once
// The local outbox: every forwarded message waits on disk until the broker has acknowledged it,
// so a broker down for hours, a cut network, a killed program or a power cut lose nothing.
//
//   Outbox::Open(path, limit, outbox)   reads what a previous run left, then keeps the file
//                                       open for appending; 0, or the code why it cannot
//   Add(message)                        gives the next sequence number to `message`, appends
//                                       what it returns and flushes it to stable storage
//                                       before it returns kKept; kFull (nothing written) while
//                                       `limit` messages wait unacknowledged; kFailed with the
//                                       code when the write or the flush failed
//   Waiting(from, most)                 up to `most` unacknowledged messages with a sequence
//                                       number of at least `from`, oldest first
//   Acknowledge(seq)                    the broker has that message: it is done with
//   Unsent()                            how many wait
//
// The file is append-only text, one line a message: "R <seq> <message>" for a message, and
// "A <seq>" once every message up to <seq> is acknowledged. The acknowledgement lines are not
// flushed each (the next record's flush takes them along; one lost to a power cut only means
// that message is sent again, and consumers drop the duplicate by its sequence number). A line
// torn by a crash is cut off at the next open: that message was never answered. Once the
// acknowledged part is large, the file is rewritten with the waiting messages alone, through a
// new file renamed over it. Sequence numbers never repeat: they go on from the file, and a new
// outbox starts at the clock's milliseconds since 1970, past any a lost one could have given.
// Messages hold no line break (RecordJson.h).
// Thread: any; one mutex guards everything (the UI thread adds, the publisher thread reads and
// acknowledges).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv::forward {

struct OutboxMessage {
  uint64_t seq = 0;
  std::string text;
};

class Outbox {
 public:
  enum class Added { kKept, kFull, kFailed };
  struct AddResult {
    Added added = Added::kKept;
    int code = 0;      // why, when kFailed
    uint64_t seq = 0;  // the message's number, when kKept
  };

  static int Open(const std::string& path, int64_t limit, std::unique_ptr<Outbox>& outbox);
  ~Outbox();
  Outbox(const Outbox&) = delete;
  Outbox& operator=(const Outbox&) = delete;

  AddResult Add(const std::function<std::string(uint64_t seq)>& message);
  std::vector<OutboxMessage> Waiting(uint64_t from, size_t most) const;
  void Acknowledge(uint64_t seq);
  size_t Unsent() const;

 private:
  struct Entry {
    OutboxMessage message;
    bool acknowledged = false;
  };

  Outbox(std::string path, int64_t limit) : path_(std::move(path)), limit_(limit) {}
  int Load();
  void CompactIfLarge();

  const std::string path_;
  const int64_t limit_;
  mutable std::mutex mutex_;
  // Under mutex_:
  int fd_ = -1;
  std::deque<Entry> waiting_;  // unacknowledged (or acknowledged out of turn), by seq
  uint64_t next_ = 1;
  uint64_t done_ = 0;      // every message up to this one is acknowledged
  int64_t doneBytes_ = 0;  // bytes of the file that only hold acknowledged lines
  int64_t fileBytes_ = 0;
};

}  // namespace qv::forward
