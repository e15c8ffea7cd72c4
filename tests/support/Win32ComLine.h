#pragma once
// The far end of the serial cable that the Windows suites run on: two COM ports that
// scripts/windows-test.sh links to each other (a socat pair of pseudo-terminals, mapped into
// Wine as COM ports). The port under test opens NearPort(); the test plays the far end on
// FarPort(). The ports come from QV_NEAR_PORT and QV_FAR_PORT (default \\.\COM1, \\.\COM2).
//
//   OpenFarEnd()              the far port, raw 8N1 at 115200, both queues purged; throws on
//   failure CloseFarEnd(h)            lets it go WriteAll(h, bytes)        writes every byte
//   ReadSome(h, max, ms)      up to `max` bytes: returns as soon as some arrived, or after `ms`
//
// A handle travels as an int, in the slot where the Linux forms keep a descriptor: Windows
// keeps handle values within 32 bits so that they may be truncated and sign-extended.
// Windows builds only. Thread: one thread per far end.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::test {

std::string NearPort();
int OpenFarEnd();
void CloseFarEnd(int handle);
void WriteAll(int handle, std::string_view bytes);
std::string ReadSome(int handle, size_t max, int timeoutMs);

}  // namespace qv::test
