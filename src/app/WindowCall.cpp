#include "app/WindowCall.h"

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
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    while (QLocalSocket* caller = server_.nextPendingConnection()) {
      caller->disconnectFromServer();
      caller->deleteLater();
      show_();
    }
  });
  server_.listen(name);
}

bool CallRunningWindow(const std::string& path) {
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kCallTimeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace qv::app
