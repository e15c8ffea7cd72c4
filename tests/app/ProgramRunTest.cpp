// The real program, started as a user or the desktop session would start and stop it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "app/InstanceLock.h"
#include "support/ScopedVariable.h"
#include "support/TempDir.h"

extern char** environ;

namespace qv::app {
namespace {

using namespace std::chrono_literals;

// A copy of the program in its own folder (no configuration beside it, so it never opens a
// port) with its own runtime folder, hence its own lock.
class Program {
 public:
  // `folder`: a folder of the temporary one for the program, rather than that one itself.
  explicit Program(const std::string& folder = "") {
    if (!folder.empty()) std::filesystem::create_directory(dir_.File(folder));
    exe_ = dir_.File(folder.empty() ? "quorvane" : folder + "/quorvane");
    std::filesystem::copy_file(QV_QUORVANE_BINARY, exe_);
    std::filesystem::create_directory(dir_.File("run"));
    chmod(dir_.File("run").c_str(), 0700);
  }

  // `errors`: a file (made new) for what the program writes on standard error; `platform`:
  // Qt's platform plugin.
  pid_t Start(const std::string& errors = "", const std::string& platform = "offscreen") const {
    const std::string runtime = "XDG_RUNTIME_DIR=" + dir_.File("run");
    std::vector<std::string> env{runtime, "QT_QPA_PLATFORM=" + platform};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("QT_QPA_PLATFORM=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = exe_;
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errors.empty()) {
      posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
    }
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // Runs the program to its end with `args` and no display of any kind (nor a named Qt
  // platform); its exit status and what it printed on stdout and stderr together.
  std::pair<int, std::string> RunWithoutDisplay(std::vector<std::string> args) const {
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir_.File("run")};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      if (!entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("QT_QPA_PLATFORM=") &&
          !entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) {
        env.emplace_back(entry);
      }
    }
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = exe_;
    std::vector<char*> argv{exe.data()};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string output = dir_.File("output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1, ""};
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text.str()};
  }

  // Waits until the running program listens for a second start's call.
  bool WindowCallListens() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat info {};
    while (stat(dir_.File("run/Quorvane Window").c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Whether `pid` holds an flock on the lock file, as the kernel lists it.
  bool HoldsLock(pid_t pid) const {
    struct stat info {};
    if (stat(dir_.File("run/Quorvane Mutex.lock").c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string index, kind, mode, access, owner, device;
      fields >> index >> kind >> mode >> access >> owner >> device;
      if (kind == "FLOCK" && owner == std::to_string(pid) && (device + " ").ends_with(inode)) {
        return true;
      }
    }
    return false;
  }

 private:
  qv::test::TempDir dir_;
  std::string exe_;
};

// Waits for `pid` to end; its exit status, or -1 when it is still running after `limit`.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(10ms);
  }
}

bool WaitForLock(const Program& program, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!program.HoldsLock(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts the program and waits until it holds the lock and listens for calls; its pid, or -1.
pid_t StartListening(const Program& program) {
  const pid_t pid = program.Start();
  if (pid <= 0) return -1;
  if (!WaitForLock(program, pid) || !program.WindowCallListens()) {
    Kill(pid);
    return -1;
  }
  return pid;
}

TEST(SingleInstance, ASecondCopyEndsAtOnceAndAKilledFirstLeavesNoStaleLock) {
  Program program;
  const pid_t first = StartListening(program);
  ASSERT_GT(first, 0);

  // The second start calls the first one's window forward through its socket, then ends.
  const pid_t second = program.Start();
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second, 10s), 0);
  EXPECT_EQ(WaitForExit(first, 0ms), -1) << "the first copy must not be disturbed";

  Kill(first);  // a crash: nothing unlocks on the way out
  const pid_t third = program.Start();
  ASSERT_GT(third, 0);
  EXPECT_TRUE(WaitForLock(program, third));
  EXPECT_EQ(WaitForExit(third, 0ms), -1);
  Kill(third);
}

// The service has no window to show: a desktop start on the INI it serves says who holds the
// INI and fails, before it looks for a display, a window or the port.
TEST(SingleInstance, ADesktopStartOnTheServicesIniNamesTheServiceAndFails) {
  Program program;
  const std::string ini = program.File("linea.INI");
  const qv::test::ScopedVariable runtime("XDG_RUNTIME_DIR", program.File("run").c_str());
  const InstanceLock service(InstanceLock::PathForConfig(ini), InstanceRole::kService);
  ASSERT_EQ(service.State(), InstanceState::kFirst);
  const auto [status, output] = program.RunWithoutDisplay({"--config", ini});
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(output.starts_with("quorvane: " + ini + " is in use by the service (PID " +
                                 std::to_string(getpid()) + ")"))
      << output;
  // The usual INI is another INI: its copy starts (and stops here for want of a display).
  EXPECT_TRUE(program.RunWithoutDisplay({}).second.starts_with("quorvane: no X11 or Wayland"));
}

TEST(NoDisplay, OneLineSaysWhatIsMissingAndTheStartFails) {
  Program program;
  const auto [status, output] = program.RunWithoutDisplay({});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output,
            "quorvane: no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set); start "
            "it inside a desktop session\n");
}

TEST(NoDisplay, VersionAndHelpPrintAndSucceed) {
  Program program;
  const auto [versionStatus, version] = program.RunWithoutDisplay({"--version"});
  EXPECT_EQ(versionStatus, 0);
  EXPECT_TRUE(version.starts_with("quorvane 1.")) << version;
  const auto [helpStatus, help] = program.RunWithoutDisplay({"--help"});
  EXPECT_EQ(helpStatus, 0);
  EXPECT_TRUE(help.starts_with("Usage: quorvane")) << help;
}

TEST(NoDisplay, AMistypedOptionShowsTheUsageAndStartsNothing) {
  Program program;
  const auto [status, output] = program.RunWithoutDisplay({"--verison"});
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(output.starts_with("quorvane: unknown option '--verison'\nUsage: quorvane"))
      << output;
}

// The top-level X11 window of `pid` that is no box of another window (a box has the same title
// and is transient for its owner); 0 while there is none.
::Window MainWindowOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  ::Window rootOut = 0, parent = 0, found = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &rootOut, &parent, &children, &count) == 0) {
    return 0;
  }
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      ::Window owner = 0;
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) != 0 && std::string_view(name) == "Quorvane" &&
          XGetTransientForHint(display, children[i], &owner) == 0) {
        found = children[i];
      }
      if (name != nullptr) XFree(name);
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window manager is asked for no close, minimise or maximise on the main window: "Uscita",
// which asks first, is the way out. (Openbox keeps a close button whatever it is asked; that
// close asks the same question.)
TEST(MainWindowFrame, AsksForNoCloseMinimiseOrMaximise) {
  if (!QV_WINDOW_SUITES) GTEST_SKIP() << "Qt's X11 platform is not built for ThreadSanitizer";
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0') GTEST_SKIP() << "needs an X server (test.sh starts Xvfb)";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Program program;
  const pid_t pid = program.Start("", "xcb");
  ASSERT_GT(pid, 0);
  ::Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((window = MainWindowOf(display, pid)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(window, 0u) << "no main window appeared";
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, window, motif, 0, 5, False, motif, &type, &format, &items,
                               &after, &data),
            Success);
  ASSERT_EQ(items, 5u);
  // Qt asks for a title without buttons by naming the window's functions: move and resize,
  // never close, minimise or maximise (a window manager may still keep its own close).
  const auto* hints = reinterpret_cast<unsigned long*>(data);
  constexpr unsigned long kFunctionsGiven = 1;
  constexpr unsigned long kAllFunctions = 1, kMinimise = 8, kMaximise = 16, kClose = 32;
  EXPECT_EQ(hints[0] & kFunctionsGiven, kFunctionsGiven) << hints[0];
  EXPECT_EQ(hints[1] & (kAllFunctions | kMinimise | kMaximise | kClose), 0u) << hints[1];
  XFree(data);
  XCloseDisplay(display);
  Kill(pid);
}

// Standard error goes to the journal line by line: a name with a line break in it must not
// give a second line that reads like one of the program's own.
TEST(StatusLines, AFolderNameWithALineBreakStaysInOneLineOnStandardError) {
  const std::string forged = "Wed 16 01:00:00 Seriale Aperta Com1, 9600, NONE, 8, 1";
  Program program("bin\n" + forged + "\x1B[2J");  // no configuration: its path is logged
  const std::string errors = program.File("errors.txt");
  const pid_t pid = program.Start(errors);
  ASSERT_GT(pid, 0);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (text.find("quorvane.INI") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    std::ifstream in(errors);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Kill(pid);
  std::istringstream lines(text);
  std::string line;
  int logged = 0;
  while (std::getline(lines, line)) {
    EXPECT_FALSE(line.starts_with(forged)) << text;
    EXPECT_EQ(line.find('\x1B'), std::string::npos) << text;
    if (line.find(" Nessun file di configurazione") != std::string::npos) {
      ++logged;
      EXPECT_TRUE(line.ends_with("bin{10}" + forged + "{27}[2J/quorvane.INI")) << line;
    }
  }
  EXPECT_EQ(logged, 1) << text;
}

TEST(StopRequest, EndsTheProgramEvenDuringTheStartsMessageBox) {
  Program program;  // no configuration: the start waits in "Controllare i parametri ..."
  const pid_t pid = program.Start();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForLock(program, pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid, 10s), 0);
}

// What an installer runs before it replaces the program's files: the running copy, here in the
// start's message box (no configuration), ends without the question and the caller returns
// only once it has gone.
TEST(QuitRequest, EndsTheRunningCopyAndReturnsOnceItHasGone) {
  // The running copy's end through its window call hands work to Qt's thread pool, whose locks
  // ThreadSanitizer cannot see in a Qt not built for it: it reports Qt's own hand-over as a race.
  if (!QV_WINDOW_SUITES) GTEST_SKIP() << "Qt's thread pool is not built for ThreadSanitizer";
  Program program;
  const pid_t running = StartListening(program);
  ASSERT_GT(running, 0);

  const auto [status, output] = program.RunWithoutDisplay({"--quit"});
  EXPECT_EQ(status, 0) << output;
  EXPECT_FALSE(program.HoldsLock(running)) << "--quit returned while the copy still ran";
  EXPECT_EQ(WaitForExit(running, 10s), 0);
  if (WaitForExit(running, 0ms) == -1) Kill(running);

  const auto [again, answer] = program.RunWithoutDisplay({"--quit"});
  EXPECT_EQ(again, 1) << "nothing ran, which is not a success to an installer either way";
  EXPECT_NE(answer.find("no running copy"), std::string::npos) << answer;
}

}  // namespace
}  // namespace qv::app
