// quorvane-service run as its systemd unit runs it: --config naming the INI, the service
// manager's notification socket in NOTIFY_SOCKET, a watchdog period in WATCHDOG_USEC, stopped by
// SIGTERM. Its line is a simulated cable to qv-termsim, as the desktop program's is.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "lineio/FdWait.h"
#include "support/AppRun.h"
#include "support/ScopedVariable.h"

namespace {

using namespace std::chrono_literals;
using qv::test::AppConfig;
using qv::test::AppRun;
using qv::test::ToolProcess;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The service manager's end of sd_notify: a datagram socket the service finds in NOTIFY_SOCKET.
// The environment is set for the children started while it lives.
class NotifySocket {
 public:
  explicit NotifySocket(const std::filesystem::path& path)
      : path_(path),
        socketVariable_("NOTIFY_SOCKET", path.c_str()),
        watchdogVariable_("WATCHDOG_USEC", "300000") {  // a ping every 150 ms
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      throw std::runtime_error("cannot bind " + path.string());
    }
  }
  ~NotifySocket() {
    close(fd_);
    std::filesystem::remove(path_);
  }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // Waits until a message holding `text` has arrived, at most `limit`.
  bool Await(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = qvtools::Deadline::In(limit);
    while (!Contains(received_, text)) {
      if (!qvtools::WaitReadable(fd_, deadline)) return false;
      char message[4096];
      const ssize_t n = recv(fd_, message, sizeof(message), 0);
      if (n > 0) received_.append(message, static_cast<size_t>(n)).push_back('\n');
    }
    return true;
  }

 private:
  std::filesystem::path path_;
  const qv::test::ScopedVariable socketVariable_;
  const qv::test::ScopedVariable watchdogVariable_;
  int fd_ = -1;
  std::string received_;
};

AppConfig ServiceConfig() {
  AppConfig config;
  config.service = true;
  return config;
}

// The whole KR418 session of the unit: up and alive for the service manager, records stored,
// the upload after the end of transmission and the resume command, then a clean stop.
TEST(ServiceE2e, ServesTheLineAsTheUnitStartsIt) {
  AppConfig config = ServiceConfig();
  config.uploadFiles = {{"articoli.txt", "A;1\r\nB;2\r\n"}, {"vuoto.dat", ""}};
  qv::test::TempDir sockets;
  NotifySocket manager(sockets.Path() / "notify");
  AppRun app(config);
  ASSERT_TRUE(manager.Await("READY=1", 10s));
  ASSERT_TRUE(manager.Await("WATCHDOG=1", 10s));

  const auto run = app.Terminal({"--record", "0001;12", "--record", "0002;\\xE8", "--eot",
                                 "--compare", (app.Dir() / "upload").string()});
  EXPECT_EQ(run.exit, 0) << run.err << run.out;
  EXPECT_TRUE(Contains(run.out, "\"o\" 2")) << run.out;
  EXPECT_TRUE(Contains(run.out, "files received 2, resume commands 1")) << run.out;
  EXPECT_EQ(app.DataFile(), "0001;120002;\xE8");

  app.Stop();
  EXPECT_EQ(app.ExitStatus(), 0);
  const std::string& log = app.StatusLog();
  for (const char* line : {" Seriale Aperta Com1, 115200", " Dati Arrivati Correttamente",
                           " Inizio Trasferimento file al Terminale", " Seriale Com 1 Chiusa"}) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  }
  // Every line is a status line of the window's, with its time prefix: the journal's lines.
  std::istringstream lines(log);
  const std::regex statusLine(R"(\S+ \d\d \d\d:\d\d:\d\d .*)");
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, statusLine)) << line;
  }
}

// An adapter unplugged and plugged back under the same name is reopened with nobody there.
TEST(ServiceE2e, UnpluggedDeviceIsReopenedAndTheNextRecordStored) {
  AppConfig config = ServiceConfig();
  config.mapLinkName = true;
  AppRun app(config);
  ASSERT_EQ(app.Terminal({"--record", "BEFORE"}).exit, 0);
  app.Unplug();
  ASSERT_TRUE(app.AwaitStatus(" In attesa di Com1 (", 1, 10s));
  app.Replug();
  ASSERT_TRUE(app.AwaitStatus(" Seriale Com1 ricollegata dopo ", 1, 10s));
  const auto after = app.Terminal({"--record", "AFTER"});
  EXPECT_EQ(after.exit, 0) << after.err << after.out;
  EXPECT_EQ(app.DataFile(), "BEFOREAFTER");
  app.Stop();
  EXPECT_EQ(app.ExitStatus(), 0);
  EXPECT_FALSE(Contains(app.StatusLog(), "Connetti")) << app.StatusLog();
}

// What the service refuses at its start: exit status and the status line that says why.
TEST(ServiceE2e, RefusesWhatItCannotServe) {
  const struct {
    const char* name;
    const char* mode;
    int exit;
    const char* line;
  } cases[] = {
      {"typing mode", "EMULAZIONE TASTIERA", 2,
       " Modalit\xC3\xA0 EMULAZIONE TASTIERA non disponibile come servizio"},
      {"reader mode", "VO61/VU51", 2, " Modalit\xC3\xA0 VO61/VU51 non disponibile come servizio"},
  };
  for (const auto& c : cases) {
    AppConfig config = ServiceConfig();
    config.mode = c.mode;
    config.awaitPort = false;
    AppRun app(config);
    EXPECT_EQ(app.Finish(10s), c.exit) << c.name;
    EXPECT_TRUE(Contains(app.StatusLog(), c.line)) << c.name << "\n" << app.StatusLog();
    EXPECT_FALSE(Contains(app.StatusLog(), "Seriale Aperta")) << c.name;
  }
}

// One INI, one line: a second service or a desktop copy on the same INI ends at once, naming
// the service; a second service on another INI with the same device is refused the port,
// naming the holder, and waits for it.
TEST(ServiceE2e, SecondServiceOnTheSameIniOrPortIsRefused) {
  AppRun first(ServiceConfig());
  const std::string holder = "(PID " + std::to_string(first.Pid()) + ")";
  {
    ToolProcess second({QV_SERVICE_EXE, "--config=" + first.IniPath().string()});
    EXPECT_EQ(second.Finish(10s), 1);
    EXPECT_TRUE(
        Contains(second.Errors(), " gi\xC3\xA0 in uso: lo serve il servizio di Quorvane " + holder))
        << second.Errors();
    ToolProcess desktop({QV_QUORVANE_EXE, "--config", first.IniPath().string()});
    EXPECT_EQ(desktop.Finish(10s), 1);
    EXPECT_TRUE(Contains(desktop.Errors(), "is in use by the service " + holder))
        << desktop.Errors();
  }
  const std::filesystem::path otherIni = first.Dir() / "altro.INI";
  std::filesystem::copy_file(first.IniPath(), otherIni);
  ToolProcess other({QV_SERVICE_EXE, "--config", otherIni.string()});
  // The process name as the system keeps it, cut to 15 characters.
  ASSERT_TRUE(other.AwaitErrors("Porta seriale in uso da quorvane-servic", 10s)) << other.Errors();
  ASSERT_TRUE(other.AwaitErrors(" In attesa di Com1 (", 10s)) << other.Errors();
  other.Signal(SIGTERM);
  EXPECT_EQ(other.Finish(10s), 0);
  EXPECT_EQ(first.Terminal({"--record", "STILL SERVED"}).exit, 0);
}

// "quorvane --service" hands over to the service program beside it, arguments and exit status
// included, with no display to open; without that program it says so.
TEST(ServiceE2e, DesktopProgramHandsOverToTheServiceBesideIt) {
  const struct {
    const char* name;
    bool serviceBeside;
    int exit;
    const char* says;
  } cases[] = {
      {"service beside", true, 2, " Modalit\xC3\xA0 VO61/VU51 non disponibile come servizio"},
      {"no service beside", false, 1, "quorvane: cannot start the service program "},
  };
  for (const auto& c : cases) {
    qv::test::TempDir dir;
    std::filesystem::copy_file(QV_QUORVANE_EXE, dir.Path() / "quorvane");
    if (c.serviceBeside) {
      std::filesystem::copy_file(QV_SERVICE_EXE, dir.Path() / "quorvane-service");
    }
    std::ofstream(dir.Path() / "banco.INI") << "[Port Configuration]\r\nPorta=1\r\n"
                                            << "[Modality]\r\nModo=VO61/VU51\r\n";
    const qv::test::ScopedVariable noX11("DISPLAY", nullptr);
    const qv::test::ScopedVariable noWayland("WAYLAND_DISPLAY", nullptr);
    ToolProcess desktop({(dir.Path() / "quorvane").string(), "--service", "--config",
                         (dir.Path() / "banco.INI").string()});
    EXPECT_EQ(desktop.Finish(10s), c.exit) << c.name;
    EXPECT_TRUE(Contains(desktop.Errors(), c.says)) << c.name << "\n" << desktop.Errors();
  }
}

}  // namespace
