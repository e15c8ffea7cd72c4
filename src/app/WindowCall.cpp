#include "app/WindowCall.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace qv::app {

namespace {
constexpr int kCallTimeoutMs = 1000;
}  // namespace

std::string WindowCallPath(const std::string& lockPath) {
  const size_t slash = lockPath.rfind('/');
  if (slash == std::string::npos) return {};
  return lockPath.substr(0, slash + 1) + "Quorvane Window";
}

WindowCallListener::WindowCallListener(const std::string& path, std::function<void()> show)
    : show_(std::move(show)) {
  if (path.empty()) return;
  const QString name = QString::fromStdString(path);
  QLocalServer::removeServer(name);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer* calls = server.get();
  QObject::connect(calls, &QLocalServer::newConnection, calls, [this, calls] {
    while (QLocalSocket* caller = calls->nextPendingConnection()) {
      caller->disconnectFromServer();
      caller->deleteLater();
      show_();
    }
  });
  if (server->listen(name)) channel_ = std::move(server);
}

WindowCallListener::~WindowCallListener() = default;

bool CallRunningWindow(const std::string& path) {
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kCallTimeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace qv::app
