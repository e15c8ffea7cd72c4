#include "support/Win32ComLine.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace qv::test {
namespace {

std::string PortFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

HANDLE HandleOf(int handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " failed, Windows error " + std::to_string(GetLastError()));
}

}  // namespace

std::string NearPort() { return PortFromEnvironment("QV_NEAR_PORT", "\\\\.\\COM1"); }

int OpenFarEnd() {
  const std::string path = PortFromEnvironment("QV_FAR_PORT", "\\\\.\\COM2");
  HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (port == INVALID_HANDLE_VALUE) Fail("opening " + path);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = FALSE;
  dcb.fOutX = dcb.fInX = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(port, &dcb)) {
    CloseHandle(port);
    Fail("setting up " + path);
  }
  // Whatever an earlier test left on the line is not this test's: it may still be on its way
  // through socat, so the line is read until it has been quiet for a while.
  PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  const int handle = static_cast<int>(reinterpret_cast<intptr_t>(port));
  while (!ReadSome(handle, 65536, 50).empty()) {
  }
  return handle;
}

void CloseFarEnd(int handle) { CloseHandle(HandleOf(handle)); }

void WriteAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(HandleOf(handle), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr)) {
      Fail("writing to the far port");
    }
    bytes.remove_prefix(n);
  }
}

std::string ReadSome(int handle, size_t max, int timeoutMs) {
  // A read that returns what has arrived, or waits up to `timeoutMs` for the first byte.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs > 0 ? timeoutMs : 1);
  SetCommTimeouts(HandleOf(handle), &timeouts);
  std::string out(max, '\0');
  DWORD n = 0;
  if (!ReadFile(HandleOf(handle), out.data(), static_cast<DWORD>(max), &n, nullptr)) n = 0;
  out.resize(n);
  return out;
}

}  // namespace qv::test
