#include "link/ConnectionSetup.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "common/Errors.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "link/SerialDeviceHints.h"
#include "link/port/ComPort.h"

namespace qv {
namespace {

constexpr auto kOpenDelay = std::chrono::milliseconds(1000);

struct ParityEntry {
  Parity value;
  std::string_view word;
};

// Settings code -> component value and log word, in the order of the settings dialog's list.
constexpr std::array<ParityEntry, 5> kParities{{
    {Parity::pNone, "NONE"},
    {Parity::pEven, "EVEN"},
    {Parity::pMark, "MARK"},
    {Parity::pOdd, "ODD"},
    {Parity::pSpace, "SPACE"},
}};

// "Com1, 9600, NONE, 8, 1": the part both outcome lines share.
std::string LineText(const ComPort& port, const AppSettings& s) {
  return "Com" + std::to_string(s.Porta) + ", " + std::to_string(port.Baud()) + ", " +
         std::string(ParityWord(s.Parity)) + ", " + std::to_string(s.DataBits) + ", " +
         std::to_string(s.StopBits);
}

void ApplyFlowControl(ComPort& port, const std::string& flow) {
  constexpr HwFlowOptions kAllHw = hwfUseDTR | hwfUseRTS | hwfRequireDSR | hwfRequireCTS;
  const HwFlowOptions others = port.HWFlowOptions() & ~kAllHw;
  port.SetHWFlowOptions(flow == kFlowHardware ? (others | kAllHw) : others);
  port.SetSWFlowOptions(flow == kFlowSoftware ? SwFlowOption::swfBoth : SwFlowOption::swfNone);
}

}  // namespace

std::string_view ParityWord(uint16_t code) {
  return code < kParities.size() ? kParities[code].word : std::string_view();
}

void OpenConnection(ComPort& port, const AppSettings& s, UiServices& ui, OpenRequest request,
                    const SerialDeviceList& list) {
  if (port.Open()) port.SetOpen(false);
  port.SetComNumber(s.Porta);
  port.SetBaud(s.BaudRate);
  port.SetDataBits(s.DataBits);
  // An unknown code leaves the port with the parity it had.
  if (s.Parity < kParities.size()) port.SetParity(kParities[s.Parity].value);
  port.SetStopBits(s.StopBits);
  if (request == OpenRequest::kUser) {
    ui.ClearLogs();
    ui.Sleep(kOpenDelay);
  }
  try {
    port.SetOpen(true);
  } catch (const ECommException& e) {
    if (request == OpenRequest::kReconnect) throw;
    ui.MessageBox(std::string("Errore Apertura Porta Seriale, Controllare parametri. Errore = ") +
                  e.what());
    // The box has no room for the device; the status line names it, and keeps the error
    // once a later box has replaced this one.
    ui.LogStatus(" Errore Apertura Seriale " + LineText(port, s) + " (" + port.DevicePath() + ": " +
                 e.what() + ")");
    if (!e.Detail().empty()) ui.LogStatus(" " + e.Detail());
    if (const auto hint = OpenFailureHint(e.ErrorCode(), port.DevicePath(), list)) {
      ui.LogStatus(*hint);
    }
    return;
  }
  ui.LogStatus(" Seriale Aperta " + LineText(port, s) + ", Controllo di flusso " +
               s.ControlloFlusso);
  ui.LogStatus(" Attesa Dati Dalla Seriale");
  ApplyFlowControl(port, s.ControlloFlusso);
}

void CloseConnection(ComPort& port, const AppSettings& s, UiServices& ui) {
  if (!port.Open()) return;
  port.SetOpen(false);
  ui.LogStatus(" Seriale Com " + std::to_string(s.Porta) + " Chiusa");
}

// An unplugged adapter closes the port by itself; say so, since nothing else on screen would
// show that the program stopped listening. How it comes back is the device watch's to say: it
// reopens the port by itself.
void ReportPortLost(const AppSettings& s, UiServices& ui, int code) {
  ui.LogStatus(" Seriale Com" + std::to_string(s.Porta) + " scollegata (" + ErrorMessage(code) +
               ")");
}

}  // namespace qv
