#pragma once
// The session bus as the desktop portal speaks on it. A portal call returns a request object
// at once; its answer comes later, as that request's Response signal (0 done, 1 the user said
// no, 2 ended otherwise) with a dictionary of results.
//
//   PortalBus::Connect(error)       a private connection to the session bus; null and `error`
//                                   set when there is no bus
//   Properties(interface, error)    the portal's properties of that interface (GetAll); null
//                                   when the portal or the interface is not there
//   Request(method, args, wait)     calls a method of the RemoteDesktop interface that answers
//                                   through a request: adds the request's handle_token to the
//                                   options (the last argument), listens for the Response
//                                   before calling, so none is missed, and waits for it at
//                                   most `wait`
//   Call(path, interface, method, args, error)   a plain call; false with `error` on failure
//   WatchSession(path)              listens for the Closed signal of the session at `path`
//   Closed(path)                    whether that session has said it is closed (the user
//                                   stopped it from the desktop); reads what has arrived,
//                                   never waits
//   Disconnected()                  whether the connection to the bus went away (the bus
//                                   ended); reads what has arrived, never waits
//   UniqueName()                    the bus name of this connection
//
// Arguments and results are the few D-Bus types the portal's calls use. Values are never
// logged: a result may hold a restore token, which is a credential.
// Thread: one thread at a time; the connection is this object's own.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace qv {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
inline constexpr const char* kPortalSession = "org.freedesktop.portal.Session";
inline constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";

struct ObjectPath {
  std::string path;
  bool operator==(const ObjectPath&) const = default;
};

// A value of an a{sv} dictionary: the types the portal's options and results use here.
using PortalValue = std::variant<std::string, uint32_t, bool>;
using PortalDict = std::map<std::string, PortalValue>;
using PortalArg = std::variant<ObjectPath, std::string, int32_t, uint32_t, PortalDict>;

// The string or number under `key`, when it is there with that type.
std::optional<std::string> DictString(const PortalDict& dict, const std::string& key);
std::optional<uint32_t> DictNumber(const PortalDict& dict, const std::string& key);

struct PortalResponse {
  enum class Outcome { kDone, kRefused, kEnded, kFailed, kNoAnswer };
  Outcome outcome = Outcome::kFailed;
  PortalDict results;
  std::string error;  // kFailed: the D-Bus error's name and text
};

class PortalBus {
 public:
  static std::unique_ptr<PortalBus> Connect(std::string& error);
  ~PortalBus();
  PortalBus(const PortalBus&) = delete;
  PortalBus& operator=(const PortalBus&) = delete;

  std::optional<PortalDict> Properties(const char* interface, std::string& error);
  PortalResponse Request(const char* method, std::vector<PortalArg> args,
                         std::chrono::milliseconds wait);
  bool Call(const std::string& path, const char* interface, const char* method,
            const std::vector<PortalArg>& args, std::string& error);
  void WatchSession(const std::string& sessionPath);
  bool Closed(const std::string& sessionPath);
  bool Disconnected();
  std::string UniqueName() const;

 private:
  explicit PortalBus(DBusConnection* connection) : connection_(connection) {}
  void ReadArrived();
  void NoteSignal(DBusMessage* message);

  DBusConnection* connection_;
  unsigned nextToken_ = 0;
  std::vector<std::string> closedSessions_;
  bool disconnected_ = false;
};

}  // namespace qv
