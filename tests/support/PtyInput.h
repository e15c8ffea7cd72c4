#pragma once
// Pseudo-terminal helpers for the tests that send to a port while it is closed (Linux only).
//
//   AwaitInputHeld(device, limit)   true once `device` holds input for whoever opens it next;
//                                   what the far end writes reaches the device's input queue a
//                                   moment after the write returns, so a test that means to
//                                   open the port over it waits for it first
#include <chrono>
#include <string>

namespace qv::test {

bool AwaitInputHeld(const std::string& device, std::chrono::milliseconds limit);

}  // namespace qv::test
