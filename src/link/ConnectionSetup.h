#pragma once
// Opening and closing the port to the terminal with the settings' line parameters, reported in
// the status log (and, on failure, in a message box).
//
//   OpenConnection(port, settings, ui[, request, list])
//                                                 closes an open port, sets the line, empties
//                                                 both logs, waits 1000 ms, opens, logs the
//                                                 outcome (a failure with the device and the
//                                                 error) and applies the flow control
//   CloseConnection(port, settings, ui)           closes an open port and logs it; else nothing
//   ReportPortLost(settings, ui, code)            the status line for a device that went away
//                                                 while open (the port has closed itself); what
//                                                 happens next is the caller's to say
//   ParityWord(code)                              "NONE", "EVEN", "MARK", "ODD", "SPACE", or ""
//
// A reopen after an unplug (OpenRequest::kReconnect) keeps both logs, skips the 1000 ms wait
// (the device watch has waited already) and lets a refused open raise, for the caller to retry.
// Callers that need the outcome look at port.Open() afterwards. A refused open (ECommException)
// is reported here; any other failure propagates to the event's error box. On a missing device,
// a refused one or one that is no serial port, one more status line says what to look at
// (SerialDeviceHints.h; `list` finds the devices present, the system's but in tests).
// Thread: UI thread (the 1000 ms wait blocks it).
#include <cstdint>
#include <string_view>

#include "link/SerialDeviceHints.h"

namespace qv {

struct AppSettings;
class UiServices;
class ComPort;

enum class OpenRequest { kUser, kReconnect };

std::string_view ParityWord(uint16_t code);
void OpenConnection(ComPort& port, const AppSettings& settings, UiServices& ui,
                    OpenRequest request = OpenRequest::kUser,
                    const SerialDeviceList& list = ListSerialDevices);
void CloseConnection(ComPort& port, const AppSettings& settings, UiServices& ui);
void ReportPortLost(const AppSettings& settings, UiServices& ui, int code);

}  // namespace qv
