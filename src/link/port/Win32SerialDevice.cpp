// The Win32 backend: \\.\COMn through the communications calls, opened for overlapped I/O.
//
// Receiving keeps one read of a single byte pending at all times, and drains whatever else the
// driver holds (ClearCommError's count) once that read completes. That works both on Windows,
// where the time-outs below make the read wait for its first byte, and under Wine, where
// overlapped reads ignore time-outs and WaitCommEvent(EV_RXCHAR) returns early with nothing:
// the pending read's event is what Wait watches. Sending keeps at most one write pending; its
// event signals room for more.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/Win32Errors.h"
#include "common/Win32Paths.h"
#include "link/port/SerialDevice.h"

namespace qv {
namespace {

[[noreturn]] void ThrowLastError() { throw ECommException(LastWin32ErrorCode()); }

// A port we hold is claimed with a note for the ones that come later, a second copy of ours
// for another device's INI above all. Windows itself refuses a COM port that is open already
// ("File access denied") but does not say who has it; Wine does not refuse it at all, nor do
// some virtual port drivers, and two copies would then split what the terminal sends between
// them. The note is a small named mapping, "Quorvane Port <device>", holding "<pid> <program>";
// it goes with our handle however the process ends. A note that is there already is a
// holder's, and the open is refused with its name.
constexpr DWORD kPortNoteSize = 128;

std::string PortNoteName(const std::string& path) {
  std::string name = "Quorvane Port " + path;
  // A backslash in an object's name is a namespace; Windows names devices without regard to
  // letter case.
  for (char& c : name) {
    if (c == '\\') c = '_';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The refusal's detail from the holder's note: "Porta seriale in uso da <program> (PID n)";
// empty while the holder has not written it yet.
std::string HolderNamed(HANDLE note) {
  std::string held;
  if (const void* view = MapViewOfFile(note, FILE_MAP_READ, 0, 0, kPortNoteSize)) {
    const char* text = static_cast<const char*>(view);
    held.assign(text, strnlen(text, kPortNoteSize));
    UnmapViewOfFile(view);
  }
  const size_t blank = held.find(' ');
  if (blank == std::string::npos) return {};
  return PortHeldMessage(held.substr(blank + 1), std::atoi(held.c_str()));
}

// Claims the device just opened: our note, or the refusal that names the copy whose note is
// there. Null when no note can be made, which costs a later copy only the holder's name.
HANDLE ClaimPort(const std::string& path) {
  HANDLE note = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kPortNoteSize,
                                   PortNoteName(path).c_str());
  if (note == nullptr) return nullptr;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const std::string holder = HolderNamed(note);
    CloseHandle(note);
    throw ECommException(err::kFileAccessDenied, holder);
  }
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string name(program, length);
  name.erase(0, name.find_last_of("\\/") + 1);  // npos + 1 == 0: no folder part
  const std::string text = std::to_string(GetCurrentProcessId()) + " " + name;
  if (void* view = MapViewOfFile(note, FILE_MAP_WRITE, 0, 0, kPortNoteSize)) {
    std::memcpy(view, text.data(), std::min<size_t>(text.size(), kPortNoteSize - 1));
    UnmapViewOfFile(view);
  }
  return note;
}

// A refused open: the holder's name when it is a copy of ours, which left its note.
[[noreturn]] void ThrowRefused(const std::string& path) {
  const int code = LastWin32ErrorCode();
  if (code != err::kFileAccessDenied) throw ECommException(code);
  std::string detail;
  if (HANDLE note = OpenFileMappingA(FILE_MAP_READ, FALSE, PortNoteName(path).c_str())) {
    detail = HolderNamed(note);
    CloseHandle(note);
  }
  throw ECommException(code, detail);
}

[[noreturn]] void ThrowRejected() { throw ECommException(err::kBadArgument); }

BYTE ParityFor(Parity parity) {
  switch (parity) {
    case Parity::pNone:
      return NOPARITY;
    case Parity::pEven:
      return EVENPARITY;
    case Parity::pOdd:
      return ODDPARITY;
    case Parity::pMark:
      return MARKPARITY;
    case Parity::pSpace:
      return SPACEPARITY;
  }
  ThrowRejected();
}

// The line settings in a DCB, raw: no flow control, no character replaced or dropped.
void SetLine(DCB& dcb, const LineSettings& s) {
  if (s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) {
    ThrowRejected();
  }
  dcb.BaudRate = static_cast<DWORD>(s.baud);
  dcb.ByteSize = static_cast<BYTE>(s.dataBits);
  dcb.Parity = ParityFor(s.parity);
  dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = s.parity != Parity::pNone;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
}

}  // namespace

// Thread: the read state (readPending, readByte, readOv) is touched only under the
// dispatcher's lock (Read, FlushInput) or before the dispatcher starts; the write state only
// under that lock (Write, DriverOutputQueued). Wait only waits on the events, and Wake sets
// one, so neither needs the lock.
struct SerialDevice::Os {
  HANDLE port = INVALID_HANDLE_VALUE;
  HANDLE wake = nullptr;       // auto-reset: set by Wake
  HANDLE readDone = nullptr;   // manual-reset: the pending read has completed
  HANDLE writeDone = nullptr;  // manual-reset: no write is pending any more
  HANDLE drainDone = nullptr;  // manual-reset: the read of what the driver holds has completed
  HANDLE note = nullptr;       // our claim on the port, for later copies (ClaimPort)
  OVERLAPPED readOv{};
  OVERLAPPED writeOv{};
  uint8_t readByte = 0;
  bool readPending = false;
  std::vector<uint8_t> writing;  // the bytes of the pending write, kept until it completes
  bool writePending = false;

  ~Os() {
    if (port != INVALID_HANDLE_VALUE) {
      // The pending operations write into this struct: they must be over before it goes.
      CancelIo(port);
      DWORD n = 0;
      if (readPending) GetOverlappedResult(port, &readOv, &n, TRUE);
      if (writePending) GetOverlappedResult(port, &writeOv, &n, TRUE);
      CloseHandle(port);
    }
    for (HANDLE handle : {wake, readDone, writeDone, drainDone, note}) {
      if (handle != nullptr) CloseHandle(handle);
    }
  }

  // Starts the read that waits for the next byte; a code when the device refuses it.
  int ArmRead() {
    readOv = {};
    readOv.hEvent = readDone;
    if (!ReadFile(port, &readByte, 1, nullptr, &readOv) && GetLastError() != ERROR_IO_PENDING) {
      return LastWin32ErrorCode();
    }
    readPending = true;  // a read done at once has set its event too, and is collected alike
    return 0;
  }

  // The pending read's byte count (0 or 1) once it has completed, -1 while it waits, or a code.
  int CollectRead() {
    DWORD n = 0;
    if (!GetOverlappedResult(port, &readOv, &n, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return -1;
      readPending = false;
      return LastWin32ErrorCode();
    }
    readPending = false;
    return static_cast<int>(n);
  }

  // Reads `length` bytes the driver already holds.
  int ReadHeld(uint8_t* into, DWORD length) {
    OVERLAPPED ov{};
    ov.hEvent = drainDone;
    DWORD n = 0;
    if (!ReadFile(port, into, length, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
      return LastWin32ErrorCode();
    }
    if (!GetOverlappedResult(port, &ov, &n, TRUE)) return LastWin32ErrorCode();
    return static_cast<int>(n);
  }

  // Settles a write that has completed; false while it is still under way.
  bool WriteSettled(int& code) {
    code = 0;
    if (!writePending) return true;
    DWORD n = 0;
    if (!GetOverlappedResult(port, &writeOv, &n, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return false;
      code = LastWin32ErrorCode();
    }
    writePending = false;
    writing.clear();
    return true;
  }
};

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path,
                                                 const LineSettings& settings) {
  // Check the settings before touching the device, so refused settings never open it.
  DCB wanted{};
  SetLine(wanted, settings);

  auto os = std::make_unique<SerialDevice::Os>();
  // No sharing: a port another program holds is refused ("File access denied").
  // The device map's path is UTF-8 text like any other path of the program.
  std::wstring wide;
  if (const int code = os::WidePath(path, wide); code != 0) throw ECommException(code);
  os->port = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (os->port == INVALID_HANDLE_VALUE) ThrowRefused(path);
  os->note = ClaimPort(path);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(os->port, &dcb)) ThrowLastError();
  SetLine(dcb, settings);
  if (!SetCommState(os->port, &dcb)) ThrowRejected();
  // A read returns what the driver holds at once, or waits for the first byte to come.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
  if (!SetCommTimeouts(os->port, &timeouts)) ThrowLastError();
  // What the driver holds was sent before this open (to a closed port, or before an unplug);
  // read now, it would be answered as if the terminal had just sent it, one record behind.
  // Before the first read is armed, so not one byte of it is taken.
  if (!PurgeComm(os->port, PURGE_RXCLEAR | PURGE_TXCLEAR)) ThrowLastError();

  // A port without modem lines (a Wine port on a pseudo-terminal) refuses the query.
  DWORD lines = 0;
  const bool hasModemLines = GetCommModemStatus(os->port, &lines) != FALSE;

  os->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  os->readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  os->writeDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  os->drainDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (os->wake == nullptr || os->readDone == nullptr || os->writeDone == nullptr ||
      os->drainDone == nullptr) {
    ThrowLastError();
  }
  if (const int code = os->ArmRead(); code != 0) throw ECommException(code);

  std::unique_ptr<SerialDevice> device(new SerialDevice(std::move(os), hasModemLines));
  device->SetDtrRts(false, false);
  return device;
}

SerialDevice::SerialDevice(std::unique_ptr<Os> os, bool hasModemLines)
    : os_(std::move(os)), hasModemLines_(hasModemLines) {}

SerialDevice::~SerialDevice() = default;

int SerialDevice::Read(uint8_t* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  if (!os_->readPending) {
    // A read refused earlier: try again, and report the device gone if it still refuses.
    if (const int code = os_->ArmRead(); code != 0) return code;
  }
  const int first = os_->CollectRead();
  if (first == -1) return 0;
  if (first < 0) return first;
  size_t got = 0;
  if (first == 1) buffer[got++] = os_->readByte;

  DWORD errors = 0;
  COMSTAT status{};
  if (ClearCommError(os_->port, &errors, &status) && status.cbInQue > 0 && got < capacity) {
    const DWORD held = static_cast<DWORD>(std::min<size_t>(status.cbInQue, capacity - got));
    const int n = os_->ReadHeld(buffer + got, held);
    if (n < 0) return got > 0 ? static_cast<int>(got) : n;
    got += static_cast<size_t>(n);
  }
  if (const int code = os_->ArmRead(); code != 0 && got == 0) return code;
  return static_cast<int>(got);
}

int SerialDevice::Write(const uint8_t* data, size_t length) {
  int code = 0;
  if (!os_->WriteSettled(code)) return 0;
  if (code != 0) return code;
  if (length == 0) return 0;
  os_->writing.assign(data, data + length);
  os_->writeOv = {};
  os_->writeOv.hEvent = os_->writeDone;
  if (!WriteFile(os_->port, os_->writing.data(), static_cast<DWORD>(length), nullptr,
                 &os_->writeOv) &&
      GetLastError() != ERROR_IO_PENDING) {
    const int failure = LastWin32ErrorCode();
    os_->writing.clear();
    SetEvent(os_->writeDone);
    return failure;
  }
  // Taken: the bytes are the driver's now, as termios takes them into its buffer.
  os_->writePending = true;
  return static_cast<int>(length);
}

int SerialDevice::DriverOutputQueued() const {
  int code = 0;
  os_->WriteSettled(code);
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(os_->port, &errors, &status)) return LastWin32ErrorCode();
  // Windows counts a pending write in cbOutQue; Wine on a pseudo-terminal does not.
  const size_t pending = os_->writePending ? os_->writing.size() : 0;
  return static_cast<int>(std::max<size_t>(status.cbOutQue, pending));
}

int SerialDevice::ModemStatus() const {
  DWORD lines = 0;
  if (!GetCommModemStatus(os_->port, &lines)) return LastWin32ErrorCode();
  // MS_CTS_ON 0x10, MS_DSR_ON 0x20, MS_RING_ON 0x40, MS_RLSD_ON 0x80: the product's own bits.
  return static_cast<int>(lines & 0xF0);
}

void SerialDevice::SetFlowControl(HwFlowOptions hw, SwFlowOption sw) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(os_->port, &dcb)) ThrowLastError();
  // The driver watches CTS and DSR itself; DTR and RTS are set as asked and left there.
  dcb.fOutxCtsFlow = (hw & hwfRequireCTS) != 0;
  dcb.fOutxDsrFlow = (hw & hwfRequireDSR) != 0;
  dcb.fOutX = dcb.fInX = sw == SwFlowOption::swfBoth;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  if (!SetCommState(os_->port, &dcb)) ThrowLastError();
  SetDtrRts((hw & hwfUseDTR) != 0, (hw & hwfUseRTS) != 0);
}

void SerialDevice::SetDtrRts(bool dtr, bool rts) {
  if (!hasModemLines_) return;
  if (!EscapeCommFunction(os_->port, dtr ? SETDTR : CLRDTR)) ThrowLastError();
  if (!EscapeCommFunction(os_->port, rts ? SETRTS : CLRRTS)) ThrowLastError();
}

void SerialDevice::FlushInput() {
  if (!PurgeComm(os_->port, PURGE_RXCLEAR)) ThrowLastError();
  // A byte the pending read already took belongs to what was dropped.
  if (os_->readPending && os_->CollectRead() != -1) {
    if (const int code = os_->ArmRead(); code != 0) throw ECommException(code);
  }
}

WaitResult SerialDevice::Wait(const WaitFor& what, int timeoutMs) {
  HANDLE events[3] = {os_->wake, nullptr, nullptr};
  DWORD count = 1;
  int readAt = -1;
  int writeAt = -1;
  if (what.device && what.read) {
    readAt = static_cast<int>(count);
    events[count++] = os_->readDone;
  }
  if (what.device && what.write) {
    writeAt = static_cast<int>(count);
    events[count++] = os_->writeDone;
  }
  WaitResult result;
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  const DWORD first = WaitForMultipleObjects(count, events, FALSE, timeout);
  if (first == WAIT_TIMEOUT) return result;
  if (first >= WAIT_OBJECT_0 + count) {
    // A failed wait would fail again on every call: give the device up rather than spin.
    result.woken = true;
    result.hungUp = what.device;
    return result;
  }
  // The wait names only the first event set; the others are looked at without waiting.
  auto isSet = [&](int at) {
    return at >= 0 && (first == WAIT_OBJECT_0 + static_cast<DWORD>(at) ||
                       WaitForSingleObject(events[at], 0) == WAIT_OBJECT_0);
  };
  result.woken = isSet(0);
  result.readable = isSet(readAt);
  result.writable = isSet(writeAt);
  return result;
}

void SerialDevice::Wake() { SetEvent(os_->wake); }

}  // namespace qv
