#include "Subscriber.h"

#include <stdexcept>

namespace qv::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

Subscriber::Subscriber(const MosquittoBroker& broker, const std::string& filter,
                       const std::string& id, bool tls) {
  // Line-buffered: its debug lines tell when the subscription stands, and arrive at once.
  std::vector<std::string> argv = {"stdbuf",
                                   "-oL",
                                   "mosquitto_sub",
                                   "-d",
                                   "-h",
                                   "127.0.0.1",
                                   "-p",
                                   std::to_string(broker.Port()),
                                   "-q",
                                   "1",
                                   "-c",
                                   "-i",
                                   id,
                                   "-v",
                                   "-t",
                                   filter};
  if (tls) argv.insert(argv.end(), {"--cafile", broker.CaFile()});
  process_ = std::make_unique<ToolProcess>(argv);
  while (const auto line = process_->ReadLine(10s)) {
    if (line->find("received SUBACK") != std::string::npos) return;
  }
  throw std::runtime_error("mosquitto_sub did not subscribe: " + process_->Errors());
}

bool Subscriber::Take(std::chrono::milliseconds limit) {
  const auto line = process_->ReadLine(limit);
  if (!line) return false;
  const size_t space = line->find(' ');
  if (line->starts_with("Client ") || space == std::string::npos) return true;
  const std::string topic = line->substr(0, space);
  const std::string payload = line->substr(space + 1);
  if (topic.ends_with("/records")) {
    records_.push_back(payload);
  } else {
    others_.emplace_back(topic, payload);
  }
  return true;
}

std::vector<std::string> Subscriber::AwaitRecords(size_t count, std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  while (records_.size() < count && SteadyClock::now() < deadline) {
    Take(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()));
  }
  return records_;
}

bool Subscriber::AwaitMessage(const std::string& topicEnd, const std::string& part,
                              std::chrono::milliseconds limit) {
  const auto deadline = SteadyClock::now() + limit;
  for (size_t seen = 0;;) {
    for (; seen < others_.size(); ++seen) {
      if (others_[seen].first.ends_with(topicEnd) &&
          others_[seen].second.find(part) != std::string::npos) {
        return true;
      }
    }
    if (SteadyClock::now() >= deadline) return false;
    Take(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()));
  }
}

std::string JsonMember(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = object.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  if (object[start] == '"') {
    ++start;
    return object.substr(start, object.find('"', start) - start);
  }
  return object.substr(start, object.find_first_of(",}", start) - start);
}

std::vector<uint64_t> SeqOf(const std::vector<std::string>& records) {
  std::vector<uint64_t> seqs;
  for (const std::string& r : records) seqs.push_back(std::stoull(JsonMember(r, "seq")));
  return seqs;
}

}  // namespace qv::test
