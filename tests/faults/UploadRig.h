#pragma once
// The program's terminal side (TerminalLink, UI recorded) on a simulated cable (qv-linesim),
// with the test playing the terminal at the far end and a real Kermit receiver taking the
// upload there. Faults are injected by stopping or killing the receiver or the cable.
//
//   UploadRig(files)           the folder to upload holds `files`; the link is connected
//   SendEot()                  the terminal's EOT; true when "?" came back and the transfer
//                              started (the status window was shown)
//   StartReceiver()            a fresh gkermit on the terminal's end, storing into a fresh folder
//   Receiver()                 the running receiver
//   EndReceiver()              stops it (if it still runs) and waits for its end
//   RunUntilSent(bytes)        runs the UI loop until that much of the upload has gone out
//   FinishLine()               runs the UI loop until the transfer's outcome is logged; the
//                              last status line
//   ReadTerminal(until)        what reaches the terminal until `until` appears (or 5 s)
//   SendRecord(text)           one record as the terminal sends it; the reply character
//   Unplug()                   ends the cable: the program's device goes away under it
//   Replug()                   a new cable, and the link's next open uses it
//   Received(name)             a file as the receiver stored it
//
// Short time-outs (a few ticks) are set on the transfer component, so a silent receiver costs
// seconds, not the product's minutes.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/StdUiLoop.h"
#include "config/AppSettings.h"
#include "keys/RecordingKeyboard.h"
#include "lineio/Child.h"
#include "link/TerminalLink.h"
#include "support/LineEnds.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace qv::test {

class UploadRig {
 public:
  explicit UploadRig(const std::map<std::string, std::string>& files);
  ~UploadRig();

  bool SendEot();
  void StartReceiver();
  qvtools::Child& Receiver() { return *receiver_; }
  void EndReceiver();
  bool RunUntilSent(int64_t bytes);
  std::string FinishLine();
  std::string ReadTerminal(std::string_view until);
  char SendRecord(const std::string& text);
  void Unplug();
  void Replug();
  std::string Received(const std::string& name) const;

  StdUiLoop loop;
  RecordingUi ui;
  RecordingKeyboard keyboard;
  AppSettings settings;
  TempDir dir;
  std::unique_ptr<TerminalLink> link;

 private:
  void OpenTerminalEnd();
  void SetBlocking(bool on) const;
  std::string PumpRead(const std::function<bool(const std::string&)>& enough);

  RunningCable cable_;
  int terminal_ = -1;
  std::optional<qvtools::Child> receiver_;
  int rxCount_ = 0;
};

}  // namespace qv::test
