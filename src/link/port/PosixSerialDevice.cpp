// The termios backend: the same code drives a USB adapter, an on-board UART and a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "common/Errors.h"
#include "link/port/PosixPortHolders.h"
#include "link/port/SerialDevice.h"

namespace qv {
namespace {

constexpr std::array<std::pair<int32_t, speed_t>, 30> kSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

// The control-mode bits that carry the line settings; compared after applying them, because
// tcsetattr succeeds when any one change was taken.
constexpr tcflag_t kLineBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

[[noreturn]] void ThrowOs(int errnum) { throw ECommException(OsErrorCode(errnum)); }

[[noreturn]] void ThrowRejected() { throw ECommException(err::kBadArgument); }

// A file descriptor closed on every way out of Open until it is handed over.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Our UUCP lock file, removed on every way out of Open until it is handed over.
class LockGuard {
 public:
  explicit LockGuard(std::string path) : path_(std::move(path)) {}
  ~LockGuard() { ReleaseUucpLock(path_); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  std::string release() { return std::exchange(path_, {}); }

 private:
  std::string path_;
};

speed_t SpeedFor(int32_t baud) {
  for (const auto& [value, speed] : kSpeeds) {
    if (value == baud) return speed;
  }
  ThrowRejected();
}

tcflag_t LineBitsFor(const LineSettings& s) {
  tcflag_t bits = 0;
  switch (s.dataBits) {
    case 5:
      bits |= CS5;
      break;
    case 6:
      bits |= CS6;
      break;
    case 7:
      bits |= CS7;
      break;
    case 8:
      bits |= CS8;
      break;
    default:
      ThrowRejected();
  }
  switch (s.stopBits) {
    case 1:
      break;
    case 2:
      bits |= CSTOPB;
      break;
    default:
      ThrowRejected();
  }
  switch (s.parity) {
    case Parity::pNone:
      break;
    case Parity::pEven:
      bits |= PARENB;
      break;
    case Parity::pOdd:
      bits |= PARENB | PARODD;
      break;
    case Parity::pMark:
      bits |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::pSpace:
      bits |= PARENB | CMSPAR;
      break;
  }
  return bits;
}

void SetAttributes(int fd, const termios& wanted) {
  if (::tcsetattr(fd, TCSANOW, &wanted) != 0) ThrowOs(errno);
}

}  // namespace

struct SerialDevice::Os {
  int fd;
  int wakeFd;
  std::string lockPath;  // our lock file for the other programs (empty: none taken)
};

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path,
                                                 const LineSettings& settings) {
  // Check the settings before touching the device, so a refused speed never opens it.
  const speed_t speed = SpeedFor(settings.baud);
  const tcflag_t lineBits = LineBitsFor(settings);

  // flock and TIOCEXCL stop only the programs that use them or that open later: one that
  // already reads the device (a terminal program, ModemManager, brltty) would take part of
  // what arrives. Such a holder is named, and we take the UUCP lock that tells the next ones.
  if (const auto holder = FindPortHolder(path, kUucpLockDir)) {
    throw ECommException(err::kFileAccessDenied, PortHeldMessage(holder->command, holder->pid));
  }
  LockGuard lock(TakeUucpLock(path, kUucpLockDir));
  FdGuard fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) ThrowOs(errno);
  // TIOCEXCL keeps other users out, but not root; the lock also keeps out every program that
  // takes it, root or not. A held lock reads as EWOULDBLOCK: "File access denied".
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) ThrowOs(errno);
  termios tio{};
  if (::tcgetattr(fd.get(), &tio) != 0) ThrowOs(errno);
  if (::ioctl(fd.get(), TIOCEXCL) != 0) ThrowOs(errno);

  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(kLineBits | CRTSCTS | HUPCL);
  tio.c_cflag |= lineBits | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // One character wakes a read; with O_NONBLOCK an empty read is EAGAIN, so a read of 0 bytes
  // can only mean the device hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) ThrowRejected();
  SetAttributes(fd.get(), tio);

  // A pseudo-terminal has no modem lines: TIOCMGET fails there, and the status is then
  // treated as unknown and unchanging.
  int lines = 0;
  const bool hasModemLines = ::ioctl(fd.get(), TIOCMGET, &lines) == 0;

  // A pseudo-terminal carries bytes without framing and resets data bits and parity itself,
  // so only real serial hardware is held to the character format it was given.
  termios applied{};
  if (::tcgetattr(fd.get(), &applied) != 0) ThrowOs(errno);
  if (::cfgetospeed(&applied) != speed || ::cfgetispeed(&applied) != speed ||
      (hasModemLines && (applied.c_cflag & kLineBits) != lineBits)) {
    ThrowRejected();
  }

  FdGuard wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (wake.get() < 0) ThrowOs(errno);

  std::unique_ptr<SerialDevice> device(new SerialDevice(
      std::make_unique<Os>(Os{fd.release(), wake.release(), lock.release()}), hasModemLines));
  device->SetDtrRts(false, false);
  // What the driver holds was sent before this open: to a closed port, or before an unplug.
  // Read now, it would be answered as if the terminal had just sent it, one record behind.
  device->FlushInput();
  return device;
}

SerialDevice::SerialDevice(std::unique_ptr<Os> os, bool hasModemLines)
    : os_(std::move(os)), hasModemLines_(hasModemLines) {}

SerialDevice::~SerialDevice() {
  // Nothing useful can be done about a failure while letting the device go.
  ::ioctl(os_->fd, TIOCNXCL);
  ::flock(os_->fd, LOCK_UN);
  ::close(os_->fd);
  ::close(os_->wakeFd);
  ReleaseUucpLock(os_->lockPath);
}

int SerialDevice::Read(uint8_t* buffer, size_t capacity) {
  const ssize_t n = ::read(os_->fd, buffer, capacity);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return OsErrorCode(EIO);
  if (errno == EAGAIN || errno == EINTR) return 0;
  return OsErrorCode(errno);
}

int SerialDevice::Write(const uint8_t* data, size_t length) {
  const ssize_t n = ::write(os_->fd, data, length);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EINTR) return 0;
  return OsErrorCode(errno);
}

int SerialDevice::DriverOutputQueued() const {
  int queued = 0;
  if (::ioctl(os_->fd, TIOCOUTQ, &queued) != 0) return OsErrorCode(errno);
  return queued;
}

int SerialDevice::ModemStatus() const {
  int lines = 0;
  if (::ioctl(os_->fd, TIOCMGET, &lines) != 0) return OsErrorCode(errno);
  int status = 0;
  if (lines & TIOCM_CTS) status |= 0x10;
  if (lines & TIOCM_DSR) status |= 0x20;
  if (lines & TIOCM_RI) status |= 0x40;
  if (lines & TIOCM_CD) status |= 0x80;
  return status;
}

void SerialDevice::SetFlowControl(HwFlowOptions hw, SwFlowOption sw) {
  termios tio{};
  if (::tcgetattr(os_->fd, &tio) != 0) ThrowOs(errno);
  // termios knows RTS/CTS handshaking only as one pair; DSR is not watched by the driver.
  if (hw & (hwfUseRTS | hwfRequireCTS)) {
    tio.c_cflag |= CRTSCTS;
  } else {
    tio.c_cflag &= ~CRTSCTS;
  }
  if (sw == SwFlowOption::swfBoth) {
    tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
  } else {
    tio.c_iflag &= ~(IXON | IXOFF);
  }
  SetAttributes(os_->fd, tio);
  SetDtrRts((hw & hwfUseDTR) != 0, (hw & hwfUseRTS) != 0);
}

void SerialDevice::SetDtrRts(bool dtr, bool rts) {
  if (!hasModemLines_) return;
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if (on != 0 && ::ioctl(os_->fd, TIOCMBIS, &on) != 0) ThrowOs(errno);
  if (off != 0 && ::ioctl(os_->fd, TIOCMBIC, &off) != 0) ThrowOs(errno);
}

void SerialDevice::FlushInput() {
  if (::tcflush(os_->fd, TCIFLUSH) != 0) ThrowOs(errno);
}

WaitResult SerialDevice::Wait(const WaitFor& what, int timeoutMs) {
  std::array<pollfd, 2> fds{};
  fds[0].fd = os_->wakeFd;
  fds[0].events = POLLIN;
  // poll ignores a negative descriptor: a device that hung up is no longer watched at all,
  // since it would report POLLHUP on every call.
  fds[1].fd = what.device ? os_->fd : -1;
  fds[1].events = static_cast<short>((what.read ? POLLIN : 0) | (what.write ? POLLOUT : 0));

  WaitResult result;
  if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
    // EINTR: the caller simply looks again. Any other failure would repeat on every call, so
    // the device is given up rather than spun on.
    result.woken = true;
    result.hungUp = errno != EINTR && what.device;
    return result;
  }
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    result.woken = ::read(os_->wakeFd, &count, sizeof count) == sizeof count;
  }
  result.readable = (fds[1].revents & POLLIN) != 0;
  result.writable = (fds[1].revents & POLLOUT) != 0;
  result.hungUp = (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  return result;
}

void SerialDevice::Wake() {
  const uint64_t one = 1;
  // The counter of an eventfd cannot realistically fill; a wake that is already pending is
  // enough either way.
  [[maybe_unused]] const ssize_t n = ::write(os_->wakeFd, &one, sizeof one);
}

}  // namespace qv
