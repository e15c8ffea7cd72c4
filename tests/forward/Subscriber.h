#pragma once
// mosquitto_sub on a test's broker, with a session of its own (so it misses nothing while the
// broker restarts), collecting what arrives.
//
//   Subscriber(broker, filter, id)   subscribed (QoS 1) once the broker has answered
//   AwaitRecords(n, limit)           waits until n messages on ".../records" have arrived;
//                                    all of them so far (possibly more than n)
//   AwaitMessage(topicEnd, part, limit)
//                                    waits for a message on a topic ending in topicEnd whose
//                                    payload holds `part`; true if one came
//   Records()                        the record payloads so far, in arrival order
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "MosquittoBroker.h"
#include "support/ToolProcess.h"

namespace qv::test {

class Subscriber {
 public:
  Subscriber(const MosquittoBroker& broker, const std::string& filter, const std::string& id,
             bool tls = false);
  std::vector<std::string> AwaitRecords(size_t count, std::chrono::milliseconds limit);
  bool AwaitMessage(const std::string& topicEnd, const std::string& part,
                    std::chrono::milliseconds limit);
  const std::vector<std::string>& Records() const { return records_; }

 private:
  bool Take(std::chrono::milliseconds limit);  // one more line; false at the limit

  std::unique_ptr<ToolProcess> process_;
  std::vector<std::string> records_;
  std::vector<std::pair<std::string, std::string>> others_;  // topic, payload
};

// The value of a JSON member with a plain value (a number, or a string without escapes).
std::string JsonMember(const std::string& object, const std::string& name);
// The sequence numbers of record payloads, in order.
std::vector<uint64_t> SeqOf(const std::vector<std::string>& records);

}  // namespace qv::test
