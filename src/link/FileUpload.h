#pragma once
// Sending the files of the folder NomeCartella to the terminal when it has finished its data,
// with the transfer component (Kermit), and telling the terminal to resume after.
//
//   UploadMask(folderText)             the mask of the files to send: NomeCartella + "*.*"
//                                      joined as they stand, except that a text naming an
//                                      existing folder without a final separator gets one, so
//                                      it means that folder; any other unterminated text ends
//                                      in a name prefix ("/data/Dati" sends /data/Dati*.*)
//   CountFilesToSend(folderText)       files that decide whether a transfer starts: regular,
//                                      visible files of the upload mask whose names hold a "."
//   ConfigureTransfer(protocol, port)  the component's fixed settings for this product
//   FileUpload::SendFilesToTerminal()  opens the port if needed, then starts the transfer and
//                                      shows the status window, or reports that the folder is
//                                      missing, cannot be read (with the system's reason) or
//                                      has nothing to send and sends the resume command; files
//                                      the sender will skip are logged first
//   FileUpload::Underway()             a transfer runs, or has ended and its finish (with the
//                                      resume command) is not yet through
//   FileUpload::OnTransferFinished(code)  hides the status window, logs the outcome
//                                      (a failure with its code, its text and the last file
//                                      taken up), waits 2000 ms and sends the resume command
//   kResumeCommand                     SOH "$ GL:" CR
//
// Every outcome that stops an upload is logged as well as shown, since a later box replaces an
// earlier one. A start the component refuses is logged and shown; nothing else is caught here, so
// other failures end the calling event and reach its error box. Thread: UI thread only (the waits
// and the message box block it, as intended).
#include <functional>
#include <string>
#include <string_view>

namespace qv {

struct AppSettings;
class UiServices;
class ComPort;
class TransferProtocol;

inline constexpr std::string_view kResumeCommand = "\001$ GL:\r";

std::string UploadMask(std::string_view folderText);
int CountFilesToSend(std::string_view folderText);
void ConfigureTransfer(TransferProtocol& protocol, ComPort& port);

class FileUpload {
 public:
  // `openConnection` is the link's own OpenConnection.
  FileUpload(const AppSettings& settings, UiServices& ui, ComPort& port, TransferProtocol& protocol,
             std::function<void()> openConnection);

  void SendFilesToTerminal();
  void OnTransferFinished(int errorCode);
  bool Underway() const;

 private:
  void Resume();

  const AppSettings& settings_;
  UiServices& ui_;
  ComPort& port_;
  TransferProtocol& protocol_;
  std::function<void()> openConnection_;
  bool started_ = false;  // from a successful start until its finish is handled
};

}  // namespace qv
