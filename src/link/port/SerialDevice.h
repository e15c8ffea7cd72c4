#pragma once
// The one class that touches the operating system for a serial line. Every OS failure leaves
// it as one of our negative codes (ErrorCodes.h); nothing above it sees errno.
//
//   Open(path, settings)         opens the device for our use alone, raw, with those settings,
//                                and drops what its driver received before the open; throws
//                                ECommException (-2 missing, -5 denied or held elsewhere, with the
//                                holder in Detail() when known, -1002 for settings the device
//                                refuses)
//   Read(buf, n)                 bytes read (0: none waiting) or a negative code; a device that
//                                went away reads as a negative code
//   Write(data, n)               bytes the driver took (0: none right now) or a negative code
//   DriverOutputQueued()         bytes written and not yet on the wire (TIOCOUTQ)
//   HasModemLines()              false on a pseudo-terminal: no modem lines to read or set
//   ModemStatus()                CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80; negative on failure
//   SetFlowControl(hw, sw)       applies flow control at once
//   SetDtrRts(dtr, rts)          sets the two output lines (nothing to do without modem lines)
//   FlushInput()                 drops what the driver holds for us
//   Wait(what, timeoutMs)        blocks until the device is readable (what.read), writable
//                                (what.write) or hung up (both only while what.device), until
//                                Wake(), or until the timeout passes (-1: no timeout)
//   Wake()                       ends the current or next Wait at once
//
// Thread: Wait and Read run on the dispatcher thread; Write, FlushInput and the ioctl queries
// may run on any thread (the dispatcher serialises them with its lock); Wake from any thread.
// One implementation per platform behind this header: PosixSerialDevice.cpp (termios) and
// Win32SerialDevice.cpp (the Win32 communications calls on \\.\COMn).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/EnginePort.h"
#include "link/port/ComPort.h"

namespace qv {

struct WaitFor {
  bool device = true;
  bool read = false;
  bool write = false;
};

struct WaitResult {
  bool readable = false;
  bool writable = false;
  bool hungUp = false;
  bool woken = false;
};

class SerialDevice {
 public:
  static std::unique_ptr<SerialDevice> Open(const std::string& path, const LineSettings& settings);

  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  int Read(uint8_t* buffer, size_t capacity);
  int Write(const uint8_t* data, size_t length);
  int DriverOutputQueued() const;
  bool HasModemLines() const { return hasModemLines_; }
  int ModemStatus() const;
  void SetFlowControl(HwFlowOptions hw, SwFlowOption sw);
  void SetDtrRts(bool dtr, bool rts);
  void FlushInput();
  WaitResult Wait(const WaitFor& what, int timeoutMs);
  void Wake();

 private:
  struct Os;  // the platform's handles and its own state, defined beside its implementation
  SerialDevice(std::unique_ptr<Os> os, bool hasModemLines);

  std::unique_ptr<Os> os_;
  bool hasModemLines_;
};

}  // namespace qv
