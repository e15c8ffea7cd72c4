#include "keys/PortalBus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "keys/PortalMessage.h"

namespace qv {
namespace {

// Calls that need no person answer at once; a portal that is being started by the bus may
// take a few seconds.
constexpr int kCallTimeoutMs = 10000;

// An error of libdbus, freed when it goes out of scope.
struct BusError {
  BusError() { dbus_error_init(&error); }
  ~BusError() { dbus_error_free(&error); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  std::string Text() const {
    return dbus_error_is_set(&error) ? std::string(error.name) + ": " + error.message
                                     : std::string("D-Bus");
  }
  DBusError error;
};

struct MessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// The session bus's address: the one the session gives, or the usual socket in the runtime
// folder. Never libdbus's own fallback, which would start a bus of its own for a program that
// only wants to know whether the desktop has one.
std::optional<std::string> SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime == '\0') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

Message Blocking(DBusConnection* connection, const Message& call, std::string& error) {
  BusError busError;
  Message reply(dbus_connection_send_with_reply_and_block(connection, call.get(), kCallTimeoutMs,
                                                          &busError.error));
  if (!reply) error = busError.Text();
  return reply;
}

// The portal names a request after the caller's bus name: ":1.42" becomes "1_42".
std::string RequestPath(const std::string& uniqueName, const std::string& token) {
  std::string sender = uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

std::string SignalRule(const char* interface, const char* member, const std::string& path) {
  return std::string("type='signal',interface='") + interface + "',member='" + member + "',path='" +
         path + "'";
}

PortalResponse::Outcome OutcomeOf(uint32_t code) {
  switch (code) {
    case 0:
      return PortalResponse::Outcome::kDone;
    case 1:
      return PortalResponse::Outcome::kRefused;
    default:
      return PortalResponse::Outcome::kEnded;
  }
}

}  // namespace

std::optional<std::string> DictString(const PortalDict& dict, const std::string& key) {
  const auto it = dict.find(key);
  if (it == dict.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<uint32_t> DictNumber(const PortalDict& dict, const std::string& key) {
  const auto it = dict.find(key);
  if (it == dict.end() || !std::holds_alternative<uint32_t>(it->second)) return std::nullopt;
  return std::get<uint32_t>(it->second);
}

std::unique_ptr<PortalBus> PortalBus::Connect(std::string& error) {
  const std::optional<std::string> address = SessionBusAddress();
  if (!address) {
    error = "nessun bus di sessione D-Bus";
    return nullptr;
  }
  BusError busError;
  DBusConnection* connection = dbus_connection_open_private(address->c_str(), &busError.error);
  if (!connection) {
    error = busError.Text();
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  auto bus = std::unique_ptr<PortalBus>(new PortalBus(connection));
  if (!dbus_bus_register(connection, &busError.error)) {
    error = busError.Text();
    return nullptr;
  }
  return bus;
}

PortalBus::~PortalBus() {
  dbus_connection_close(connection_);
  dbus_connection_unref(connection_);
}

std::string PortalBus::UniqueName() const {
  const char* name = dbus_bus_get_unique_name(connection_);
  return name ? name : "";
}

std::optional<PortalDict> PortalBus::Properties(const char* interface, std::string& error) {
  Message call(dbus_message_new_method_call(kPortalService, kPortalPath,
                                            "org.freedesktop.DBus.Properties", "GetAll"));
  AppendPortalArgs(call.get(), {std::string(interface)});
  const Message reply = Blocking(connection_, call, error);
  if (!reply) return std::nullopt;
  const std::vector<PortalArg> args = ReadPortalArgs(reply.get());
  if (args.empty() || !std::holds_alternative<PortalDict>(args[0]) ||
      std::get<PortalDict>(args[0]).empty()) {
    error = std::string("nessuna interfaccia ") + interface;
    return std::nullopt;
  }
  return std::get<PortalDict>(args[0]);
}

PortalResponse PortalBus::Request(const char* method, std::vector<PortalArg> args,
                                  std::chrono::milliseconds wait) {
  PortalResponse response;
  const std::string token = "quorvane" + std::to_string(++nextToken_);
  std::get<PortalDict>(args.back())["handle_token"] = token;
  std::string path = RequestPath(UniqueName(), token);
  // Listening before the call: a portal that answers at once must not answer into the void.
  const std::string rule = SignalRule(kPortalRequest, "Response", path);
  BusError busError;
  dbus_bus_add_match(connection_, rule.c_str(), &busError.error);
  if (dbus_error_is_set(&busError.error)) {
    response.error = busError.Text();
    return response;
  }
  Message call(dbus_message_new_method_call(kPortalService, kPortalPath, kRemoteDesktop, method));
  AppendPortalArgs(call.get(), args);
  const Message reply = Blocking(connection_, call, response.error);
  if (reply) {
    // A portal older than the handle tokens names the request itself.
    const std::vector<PortalArg> handle = ReadPortalArgs(reply.get());
    if (!handle.empty() && std::holds_alternative<ObjectPath>(handle[0])) {
      path = std::get<ObjectPath>(handle[0]).path;
    }
    response.outcome = PortalResponse::Outcome::kNoAnswer;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (response.outcome == PortalResponse::Outcome::kNoAnswer) {
      if (Message message{dbus_connection_pop_message(connection_)}) {
        if (dbus_message_is_signal(message.get(), kPortalRequest, "Response") &&
            path == dbus_message_get_path(message.get())) {
          const std::vector<PortalArg> answer = ReadPortalArgs(message.get());
          if (answer.size() == 2 && std::holds_alternative<uint32_t>(answer[0]) &&
              std::holds_alternative<PortalDict>(answer[1])) {
            response.outcome = OutcomeOf(std::get<uint32_t>(answer[0]));
            response.results = std::get<PortalDict>(answer[1]);
          }
        } else {
          NoteSignal(message.get());
        }
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (!dbus_connection_read_write(connection_, static_cast<int>(left.count()))) {
        response.outcome = PortalResponse::Outcome::kFailed;
        response.error = "bus di sessione chiuso";
      }
    }
  }
  dbus_bus_remove_match(connection_, rule.c_str(), nullptr);
  return response;
}

bool PortalBus::Call(const std::string& path, const char* interface, const char* method,
                     const std::vector<PortalArg>& args, std::string& error) {
  Message call(dbus_message_new_method_call(kPortalService, path.c_str(), interface, method));
  AppendPortalArgs(call.get(), args);
  return Blocking(connection_, call, error) != nullptr;
}

void PortalBus::WatchSession(const std::string& sessionPath) {
  const std::string rule = SignalRule(kPortalSession, "Closed", sessionPath);
  dbus_bus_add_match(connection_, rule.c_str(), nullptr);
}

void PortalBus::ReadArrived() {
  dbus_connection_read_write(connection_, 0);
  while (Message message{dbus_connection_pop_message(connection_)}) NoteSignal(message.get());
}

bool PortalBus::Closed(const std::string& sessionPath) {
  ReadArrived();
  return std::find(closedSessions_.begin(), closedSessions_.end(), sessionPath) !=
         closedSessions_.end();
}

bool PortalBus::Disconnected() {
  ReadArrived();
  return disconnected_ || !dbus_connection_get_is_connected(connection_);
}

void PortalBus::NoteSignal(DBusMessage* message) {
  if (dbus_message_is_signal(message, kPortalSession, "Closed")) {
    closedSessions_.emplace_back(dbus_message_get_path(message));
  } else if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    disconnected_ = true;
  }
}

}  // namespace qv
