#include "app/WindowCall.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <string_view>

namespace qv::app {

namespace {

constexpr int kCallTimeoutMs = 1000;
constexpr std::string_view kLockName = "Quorvane Mutex";
constexpr std::string_view kLockExtension = ".lock";

QByteArray RequestLine(WindowRequest request) {
  return request == WindowRequest::kQuit ? QByteArrayLiteral("quit\n")
                                         : QByteArrayLiteral("show\n");
}

WindowRequest RequestOf(const QByteArray& line) {
  return line.trimmed() == "quit" ? WindowRequest::kQuit : WindowRequest::kShow;
}

}  // namespace

std::string WindowCallPath(const std::string& lockPath) {
  const size_t slash = lockPath.rfind('/');
  if (slash == std::string::npos) return {};
  // "Quorvane Mutex <key>.lock": the key of the lock's INI names the socket too.
  std::string_view name = std::string_view(lockPath).substr(slash + 1);
  if (name.ends_with(kLockExtension)) name.remove_suffix(kLockExtension.size());
  const std::string_view key = name.starts_with(kLockName) ? name.substr(kLockName.size()) : "";
  return lockPath.substr(0, slash + 1) + "Quorvane Window" + std::string(key);
}

WindowCallListener::WindowCallListener(const std::string& path,
                                       std::function<void(WindowRequest)> on)
    : on_(std::move(on)) {
  if (path.empty()) return;
  const QString name = QString::fromStdString(path);
  QLocalServer::removeServer(name);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer* calls = server.get();
  QObject::connect(calls, &QLocalServer::newConnection, calls, [this, calls] {
    while (QLocalSocket* caller = calls->nextPendingConnection()) {
      QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
      // One request per connection: the caller may still be writing when it is accepted.
      auto take = [this, caller] {
        if (!caller->canReadLine()) return;
        const WindowRequest request = RequestOf(caller->readLine());
        QObject::disconnect(caller, &QLocalSocket::readyRead, nullptr, nullptr);
        caller->disconnectFromServer();
        on_(request);
      };
      QObject::connect(caller, &QLocalSocket::readyRead, caller, take);
      take();
    }
  });
  if (server->listen(name)) channel_ = std::move(server);
}

WindowCallListener::~WindowCallListener() = default;

bool CallRunningWindow(const std::string& path, WindowRequest request) {
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kCallTimeoutMs)) return false;
  const QByteArray line = RequestLine(request);
  // Written out here: without an event loop nothing else would flush the socket.
  const bool sent = socket.write(line) == line.size() &&
                    (socket.bytesToWrite() == 0 || socket.waitForBytesWritten(kCallTimeoutMs));
  socket.disconnectFromServer();
  return sent;
}

}  // namespace qv::app
