#include "StandInPortal.h"

#include <csignal>
#include <cstdlib>

#include "keys/PortalMessage.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// A bus for this test alone: anyone may own any name, and it starts no services.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The name part of the portal's object paths for a caller: ":1.42" is "1_42".
std::string SenderPart(DBusMessage* message) {
  std::string sender = dbus_message_get_sender(message) + 1;
  for (char& c : sender) c = c == '.' ? '_' : c;
  return sender;
}

std::string OptionString(const std::vector<PortalArg>& args, const char* key) {
  if (args.empty() || !std::holds_alternative<PortalDict>(args.back())) return {};
  return DictString(std::get<PortalDict>(args.back()), key).value_or("");
}

void Send(DBusConnection* connection, DBusMessage* message) {
  dbus_connection_send(connection, message, nullptr);
  dbus_connection_flush(connection);
  dbus_message_unref(message);
}

void ReplyWith(DBusConnection* connection, DBusMessage* call, const std::vector<PortalArg>& args) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  AppendPortalArgs(reply, args);
  Send(connection, reply);
}

void ReplyError(DBusConnection* connection, DBusMessage* call, const char* name) {
  Send(connection, dbus_message_new_error(call, name, "refused by the stand-in portal"));
}

}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::Start(std::string& reason) {
  std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
  bus->dir_.Write("bus.conf", Replaced(kBusConfig, "@DIR@", bus->dir_.Path().string()));
  bus->daemon_ = std::make_unique<ToolProcess>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1",
                               "--config-file=" + bus->dir_.File("bus.conf")});
  const std::optional<std::string> address = bus->daemon_->ReadLine(5s);
  if (!address || address->empty()) {
    bus->daemon_->Signal(SIGTERM);
    bus->daemon_->Finish(2s);
    reason = "dbus-daemon did not start: " + bus->daemon_->Errors();
    return nullptr;
  }
  bus->address_ = *address;
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus->oldAddress_ = old;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus->address_.c_str(), 1);
  return bus;
}

PrivateSessionBus::~PrivateSessionBus() {
  if (oldAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  Stop();
}

void PrivateSessionBus::Stop() {
  if (!daemon_) return;
  daemon_->Signal(SIGTERM);
  daemon_->Finish(2s);
  daemon_.reset();
}

StandInPortal::StandInPortal(PortalScript script) : script_(script) {
  DBusError error;
  dbus_error_init(&error);
  // The bus the variable names now: libdbus's own session bus lookup keeps the first address
  // it read for the whole process, which a test with a second bus must not reach.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  connection_ = address ? dbus_connection_open_private(address, &error) : nullptr;
  if (connection_ != nullptr) {
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    if (!dbus_bus_register(connection_, &error) ||
        dbus_bus_request_name(connection_, kPortalService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
  }
  dbus_error_free(&error);
  if (connection_ != nullptr) thread_ = std::thread([this] { Serve(); });
}

StandInPortal::~StandInPortal() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (connection_ != nullptr) {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
}

std::vector<PortalCall> StandInPortal::Calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::pair<uint32_t, bool>> StandInPortal::Keysyms() const {
  const std::lock_guard lock(mutex_);
  return keys_;
}

void StandInPortal::CloseSessionFromDesktop() {
  const std::lock_guard lock(mutex_);
  Send(connection_, dbus_message_new_signal(session_.c_str(), kPortalSession, "Closed"));
  session_.clear();
}

void StandInPortal::Serve() {
  while (!stop_) {
    if (!dbus_connection_read_write(connection_, 20)) return;  // the bus is gone
    while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
      if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) Answer(message);
      dbus_message_unref(message);
    }
  }
}

void StandInPortal::Answer(DBusMessage* call) {
  const std::string method = dbus_message_get_member(call);
  const std::vector<PortalArg> args = ReadPortalArgs(call);
  const std::lock_guard lock(mutex_);
  calls_.push_back({method, args});
  if (method == "GetAll") {
    ReplyWith(
        connection_, call,
        {PortalDict{{"AvailableDeviceTypes", script_.deviceTypes}, {"version", script_.version}}});
  } else if (method == "CreateSession") {
    session_ = std::string(kPortalPath) + "/session/" + SenderPart(call) + "/" +
               OptionString(args, "session_handle_token");
    Respond(call, Acknowledge(call, args), 0, {{"session_handle", session_}});
  } else if (method == "SelectDevices") {
    Respond(call, Acknowledge(call, args), 0, {});
  } else if (method == "Start") {
    const std::string request = Acknowledge(call, args);
    if (!script_.answerStart) return;  // the user never answers
    if (script_.startAnswer != 0) {
      Respond(call, request, script_.startAnswer, {});
    } else {
      Respond(call, request, 0,
              {{"devices", script_.grantedDevices},
               {"restore_token", "token-" + std::to_string(++tokensGiven_)}});
    }
  } else if (method == "NotifyKeyboardKeysym") {
    const bool ours = args.size() == 4 && std::holds_alternative<ObjectPath>(args[0]) &&
                      !session_.empty() && std::get<ObjectPath>(args[0]).path == session_;
    if (ours) {
      keys_.emplace_back(static_cast<uint32_t>(std::get<int32_t>(args[2])),
                         std::get<uint32_t>(args[3]) == 1);
      ReplyWith(connection_, call, {});
    } else {
      ReplyError(connection_, call, DBUS_ERROR_ACCESS_DENIED);
    }
  } else if (method == "Close") {
    session_.clear();
    ReplyWith(connection_, call, {});
  } else {
    ReplyError(connection_, call, DBUS_ERROR_UNKNOWN_METHOD);
  }
}

// The request object's path comes back at once, named after the caller and its handle token;
// the answer follows as that request's Response signal, sent to the caller alone, as the
// portal does.
std::string StandInPortal::Acknowledge(DBusMessage* call, const std::vector<PortalArg>& args) {
  const std::string request = std::string(kPortalPath) + "/request/" + SenderPart(call) + "/" +
                              OptionString(args, "handle_token");
  ReplyWith(connection_, call, {ObjectPath{request}});
  return request;
}

void StandInPortal::Respond(DBusMessage* call, const std::string& request, uint32_t code,
                            const PortalDict& results) {
  DBusMessage* signal = dbus_message_new_signal(request.c_str(), kPortalRequest, "Response");
  dbus_message_set_destination(signal, dbus_message_get_sender(call));
  AppendPortalArgs(signal, {code, results});
  Send(connection_, signal);
}

}  // namespace qv::test
