#include "lineio/RawLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace qvtools {

namespace {

speed_t SpeedConstant(int baud) {
  switch (baud) {
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      throw LineError("unsupported baud rate " + std::to_string(baud));
  }
}

tcflag_t DataBitsFlag(int bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      throw LineError("data bits must be 5 to 8, not " + std::to_string(bits));
  }
}

}  // namespace

void ThrowOsError(const std::string& what) { throw LineError(what + ": " + std::strerror(errno)); }

Parity ParseParity(const std::string& word) {
  if (!word.empty()) {
    switch (word[0]) {
      case 'n':
      case 'N':
        return Parity::None;
      case 'e':
      case 'E':
        return Parity::Even;
      case 'o':
      case 'O':
        return Parity::Odd;
      case 'm':
      case 'M':
        return Parity::Mark;
      case 's':
      case 'S':
        return Parity::Space;
      default:
        break;
    }
  }
  throw LineError("parity must be none, even, odd, mark or space, not '" + word + "'");
}

const char* ParityWord(Parity parity) {
  switch (parity) {
    case Parity::None:
      return "none";
    case Parity::Even:
      return "even";
    case Parity::Odd:
      return "odd";
    case Parity::Mark:
      return "mark";
    case Parity::Space:
      return "space";
  }
  return "?";
}

int BitsPerChar(const LineSettings& settings) {
  return 1 + settings.dataBits + (settings.parity == Parity::None ? 0 : 1) + settings.stopBits;
}

double CharsPerSecond(const LineSettings& settings) {
  return static_cast<double>(settings.baud) / BitsPerChar(settings);
}

void SetRaw(int fd, const LineSettings& settings) {
  if (settings.stopBits != 1 && settings.stopBits != 2) {
    throw LineError("stop bits must be 1 or 2, not " + std::to_string(settings.stopBits));
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) ThrowOsError("tcgetattr");
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CREAD | CLOCAL | DataBitsFlag(settings.dataBits);
  switch (settings.parity) {
    case Parity::None:
      break;
    case Parity::Even:
      tio.c_cflag |= PARENB;
      break;
    case Parity::Odd:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case Parity::Mark:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case Parity::Space:
      tio.c_cflag |= PARENB | CMSPAR;
      break;
  }
  if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = SpeedConstant(settings.baud);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) ThrowOsError("tcsetattr");
}

int OpenRawLine(const std::string& path, const LineSettings& settings) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowOsError("cannot open " + path);
  try {
    SetRaw(fd, settings);
  } catch (...) {
    close(fd);
    throw;
  }
  // Whatever waited on the line before we came is not part of this session.
  tcflush(fd, TCIOFLUSH);
  return fd;
}

}  // namespace qvtools
