#include "link/FileUpload.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/Errors.h"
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

}  // namespace

int CountFilesToSend(std::string_view folderText) {
  const MaskParts parts = SplitMask(std::string(folderText) + std::string(kAllFiles));
  int count = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(parts.Folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || name.find('.') == std::string::npos) continue;
    if (!MaskMatches(parts.Pattern, name)) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError)) ++count;
  }
  return count;
}

void ConfigureMyProtocol(TTransferProtocol& p, TComPort& port) {
  p.SetComPort(&port.Engine());
  p.SetProtocolType(TProtocolType::ptKermit);
  p.SetFileMask(kAllFiles);
  p.SetBlockCheckMethod(TBlockCheckMethod::bcmChecksum);
  p.SetHandshakeWait(1092);
  p.SetFinishWait(10);
  p.SetOverhead(20);
  p.SetStatusInterval(10);
  p.SetKermitPadCharacter(0);
  p.SetUpcaseFileNames(false);
}

FileUpload::FileUpload(const AppSettings& settings, UiServices& ui, TComPort& port,
                       TTransferProtocol& protocol, std::function<void()> openConnection)
    : settings_(settings),
      ui_(ui),
      port_(port),
      protocol_(protocol),
      openConnection_(std::move(openConnection)) {}

void FileUpload::SendFilesToTerminal() {
  if (!port_.Open()) {
    openConnection_();
    if (!port_.Open()) return;  // the opening has told the user why
  }
  if (CountFilesToSend(settings_.NomeCartella) == 0) {
    ui_.LogStatus(" " + std::string(kNothingToSend));
    ui_.MessageBox(kNothingToSend);
    Resume();
    return;
  }
  protocol_.SetFileMask(settings_.NomeCartella + std::string(kAllFiles));
  ui_.LogStatus(" Inizio Trasferimento file al Terminale");
  try {
    protocol_.StartSending();
  } catch (const ECommException& e) {
    const std::string text = std::string("Errore nel Trasferimento dei file (") + e.what() + ")";
    ui_.LogStatus(" " + text);
    ui_.MessageBox(text);
    return;
  }
  ui_.ShowTransferStatus(true);
}

void FileUpload::MyProtocolProtocolFinish(int errorCode) {
  ui_.ShowTransferStatus(false);
  if (errorCode != 0) {
    ui_.LogStatus(" Errore Trasferimento file (" + std::to_string(errorCode) + ")");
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
