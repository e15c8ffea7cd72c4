#include "link/FileUpload.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/Cp1252.h"
#include "common/ErrorCodes.h"
#include "common/Errors.h"
#include "common/OsFiles.h"
#include "common/UiServices.h"
#include "config/AppSettings.h"
#include "link/port/ComPort.h"
#include "transfer/FileSource.h"
#include "transfer/TransferProtocol.h"

namespace qv {
namespace {

constexpr auto kResumeDelay = std::chrono::milliseconds(2000);
constexpr std::string_view kAllFiles = "*.*";
constexpr std::string_view kNothingToSend = "Non \xE8 stato trovato nessun file da inviare";
constexpr std::string_view kFolderMissing = "La cartella dei file da inviare non esiste";
constexpr std::string_view kFolderUnreadable =
    "La cartella dei file da inviare non pu\xF2 essere letta";

// What the status line and the box say when nothing can be sent: why, when the folder itself
// failed (a path too long for the system, no right to read it), so that a folder full of files
// is never reported as empty.
std::string NothingToSendText(const std::string& folder, int listingError) {
  if (listingError == err::kDirectoryNotFound) {
    return std::string(kFolderMissing) + " (" + Utf8ToCp1252(folder) + ")";
  }
  if (listingError != 0) {
    return std::string(kFolderUnreadable) + " (" + Utf8ToCp1252(folder) + ": " +
           ErrorMessage(listingError) + ")";
  }
  return std::string(kNothingToSend);
}

}  // namespace

std::string UploadMask(std::string_view folderText) {
  std::string folder(folderText);
  // A folder typed without its final separator still means that folder: joined as it stands it
  // would send the parent's files whose names merely begin with the folder's name.
  if (!folder.empty() && os::LastSeparator(folder) != folder.size() - 1 && os::IsFolder(folder)) {
    folder += os::PathSeparator();
  }
  return folder + std::string(kAllFiles);
}

int CountFilesToSend(std::string_view folderText) {
  const FolderListing listing = ListFolder(SplitMask(UploadMask(folderText)));
  return static_cast<int>(
      std::count_if(listing.Names.begin(), listing.Names.end(),
                    [](const std::string& name) { return name.find('.') != std::string::npos; }));
}

void ConfigureTransfer(TransferProtocol& p, ComPort& port) {
  p.SetComPort(&port.Engine());
  p.SetProtocolType(ProtocolKind::ptKermit);
  p.SetFileMask(kAllFiles);
  p.SetBlockCheckMethod(BlockCheckKind::bcmChecksum);
  p.SetHandshakeWait(1092);
  p.SetFinishWait(10);
  p.SetOverhead(20);
  p.SetStatusInterval(10);
  p.SetKermitPadCharacter(0);
  p.SetUpcaseFileNames(false);
}

FileUpload::FileUpload(const AppSettings& settings, UiServices& ui, ComPort& port,
                       TransferProtocol& protocol, std::function<void()> openConnection)
    : settings_(settings),
      ui_(ui),
      port_(port),
      protocol_(protocol),
      openConnection_(std::move(openConnection)) {}

bool FileUpload::Underway() const { return started_ || protocol_.InProgress(); }

void FileUpload::SendFilesToTerminal() {
  if (!port_.Open()) {
    openConnection_();
    if (!port_.Open()) return;  // the opening has told the user why
  }
  const std::string mask = UploadMask(settings_.NomeCartella);
  const FolderListing listing = ListFolder(SplitMask(mask));
  if (listing.Error == err::kDirectoryNotFound || CountFilesToSend(settings_.NomeCartella) == 0) {
    const std::string text = NothingToSendText(settings_.NomeCartella, listing.Error);
    ui_.LogStatus(" " + text);
    ui_.MessageBox(text);
    Resume();
    return;
  }
  // What the sender will pass over is said before it starts, one line each, so a file that
  // did not arrive can be found in the log.
  const std::string prefix = SplitMask(mask).Prefix;
  for (const SkippedFile& file : listing.Skipped) {
    ui_.LogStatus(" File non inviato: " + Utf8ToCp1252(prefix + file.Name) + " (" +
                  ErrorMessage(file.Code) + ")");
  }
  protocol_.SetFileMask(mask);
  protocol_.SetFileName("");  // the last transfer's file is no part of this one
  try {
    protocol_.StartSending();
  } catch (const ECommException& e) {
    const std::string text = std::string("Errore nel Trasferimento dei file (") + e.what() + ")";
    ui_.LogStatus(" " + text);
    ui_.MessageBox(text);
    return;
  }
  started_ = true;
  ui_.LogStatus(" Inizio Trasferimento file al Terminale");
  ui_.ShowTransferStatus(true);
}

void FileUpload::OnTransferFinished(int errorCode) {
  // Over when this returns, even when the resume command cannot go out (the port is gone).
  struct Ended {
    bool& started;
    ~Ended() { started = false; }
  } ended{started_};
  ui_.ShowTransferStatus(false);
  if (errorCode != 0) {
    // The code with its text (and an internal fault's own words), and the last file the
    // transfer took up, when it took one up.
    const std::string file = protocol_.FileName();
    const std::string detail = protocol_.ErrorDetail();
    ui_.LogStatus(" Errore Trasferimento file (" + std::to_string(errorCode) + " " +
                  ErrorMessage(errorCode) + (detail.empty() ? "" : ": " + detail) + ")" +
                  (file.empty() ? "" : ", ultimo file " + Utf8ToCp1252(file)));
  } else {
    ui_.LogStatus(" Fine Trasferimento file al Terminale");
  }
  Resume();
}

void FileUpload::Resume() {
  ui_.Sleep(kResumeDelay);
  port_.SendText(kResumeCommand);
}

}  // namespace qv
