#include "common/ErrorCodes.h"

#include <array>
#include <cstring>
#include <utility>

#include "common/Cp1252.h"

namespace qv {
namespace {

struct CodeText {
  int code;
  std::string_view text;
};

constexpr std::array kTable{
    CodeText{err::kOk, "OK"},
    CodeText{err::kFileNotFound, "File not found"},
    CodeText{err::kPathNotFound, "Path not found"},
    CodeText{err::kTooManyOpenFiles, "Too many open files"},
    CodeText{err::kFileAccessDenied, "File access denied"},
    CodeText{err::kInvalidPathText, "Percorso non valido: caratteri non riconosciuti"},
    CodeText{err::kReadBeyondEof, "Attempt to read beyond end of file"},
    CodeText{err::kFileNotOpen, "File/device not open"},
    CodeText{err::kBadArgument, "Bad argument passed to function"},
    CodeText{err::kPortNotAssigned, "ComPort component not assigned"},
    CodeText{err::kInternal, "Internal error creating window class"},
    CodeText{err::kNotOpen, "ie_NOpen - device not open"},
    CodeText{err::kOutputBufferTooSmall, "Output buffer too small for block"},
    CodeText{err::kBufferIsEmpty, "Buffer is empty"},
    CodeText{err::kNoMoreTriggers, "No more trigger slots"},
    CodeText{err::kBadTriggerHandle, "Bad trigger handle"},
    CodeText{err::kTransferInProgress, "Transfer already in progress"},
    CodeText{err::kNoSearchMask, "No search mask specified during transmit"},
    CodeText{err::kNoMatchingFiles, "No files matched search mask"},
    CodeText{err::kDirectoryNotFound, "Directory in search mask doesn't exist"},
    CodeText{err::kCancelRequested, "Cancel requested"},
    CodeText{err::kFatalTimeout, "Fatal time out"},
    CodeText{err::kUnrecoverable, "Unrecoverable event during protocol"},
    CodeText{err::kSequenceError, "Block sequence error in Xmodem"},
    CodeText{err::kFileRejected, "File was rejected"},
    CodeText{err::kCantWriteFile, "Cant write file"},
    CodeText{err::kWindowTableFull, "Kermit window table is full, fatal error"},
    CodeText{err::kCarrierLost, "Aborting due to carrier loss"},
    CodeText{err::kNotSupported, "Function not supported by protocol"},
    CodeText{err::kProtocolAborted, "Protocol aborted"},
    CodeText{err::kTransferInternal, "Errore interno del trasferimento"},
    CodeText{err::kKeyboardNoDisplay,
             "Tastiera non disponibile: nessun display X11 (DISPLAY non impostato)"},
    CodeText{err::kKeyboardDisplayUnavailable,
             "Tastiera non disponibile: impossibile aprire il display X11"},
    CodeText{err::kKeyboardNoXTest,
             "Tastiera non disponibile: manca l'estensione XTest sul display X11"},
    CodeText{err::kKeyboardNoXkb,
             "Tastiera non disponibile: manca l'estensione XKB sul display X11"},
    CodeText{err::kKeyboardNoWayland,
             "Tastiera non disponibile: nessun display Wayland (WAYLAND_DISPLAY non impostato)"},
    CodeText{err::kKeyboardWaylandUnavailable,
             "Tastiera non disponibile: impossibile collegarsi al display Wayland"},
    CodeText{err::kKeyboardNoVirtualKeyboard,
             "Tastiera non disponibile: questo desktop Wayland non offre tastiere virtuali "
             "(zwp_virtual_keyboard_v1)"},
    CodeText{err::kKeyboardCharUntypable,
             "Carattere non digitato: nessun tasto libero per produrlo sul display X11"},
    CodeText{err::kKeyboardNoPortal,
             "Tastiera non disponibile: questo desktop Wayland non offre n\xE9 tastiere virtuali "
             "(zwp_virtual_keyboard_v1) n\xE9 il portale RemoteDesktop"},
    CodeText{err::kKeyboardPortalRefused,
             "Tastiera non disponibile: l'uso della tastiera tramite il portale RemoteDesktop "
             "non \xE8 stato consentito"},
    CodeText{err::kKeyboardPortalNoAnswer,
             "Tastiera non disponibile: nessuna risposta alla richiesta del portale "
             "RemoteDesktop"},
    CodeText{err::kKeyboardPortalNoKeyboard,
             "Tastiera non disponibile: il portale RemoteDesktop non concede la tastiera"},
    CodeText{err::kKeyboardPortalFailed,
             "Tastiera non disponibile: il portale RemoteDesktop non ha aperto la sessione"},
    CodeText{err::kKeyboardPortalClosed,
             "Tastiera non pi\xF9 disponibile: la sessione del portale RemoteDesktop \xE8 stata "
             "chiusa"},
    CodeText{err::kKeyboardDisplayLost,
             "Tastiera non pi\xF9 disponibile: connessione al display X11 interrotta"},
    CodeText{err::kKeyboardWaylandLost,
             "Tastiera non pi\xF9 disponibile: connessione al display Wayland interrotta"},
    CodeText{err::kKeyboardPortalBusLost,
             "Tastiera non pi\xF9 disponibile: connessione al bus di sessione D-Bus interrotta"},
    CodeText{err::kForwardBadBroker,
             "Inoltro al broker non avviato: indirizzo del broker non valido (mqtt://host:porta "
             "o mqtts://host:porta)"},
    CodeText{err::kForwardBadTopic,
             "Inoltro al broker non avviato: prefisso degli argomenti non valido"},
    CodeText{err::kForwardBadOutboxLimit,
             "Inoltro al broker non avviato: OutboxLimit deve essere un numero intero positivo"},
    CodeText{err::kForwardSecretExposed,
             "Inoltro al broker non avviato: il file della password deve essere leggibile solo "
             "dal suo proprietario"},
    CodeText{err::kForwardSecretUnreadable,
             "Inoltro al broker non avviato: impossibile leggere il file della password"},
    CodeText{err::kForwardOutboxUnusable,
             "Inoltro al broker non avviato: impossibile aprire la coda locale"},
    CodeText{err::kForwardOutboxWrite,
             "Inoltro al broker: record non messo in coda (\xE8 comunque nel file dati)"},
    CodeText{err::kForwardOutboxFull,
             "Inoltro al broker: coda locale piena, i nuovi record restano solo nel file dati"},
    CodeText{err::kForwardOutboxRoom, "Inoltro al broker: la coda locale ha di nuovo spazio"},
    CodeText{err::kForwardStarted, "Inoltro al broker attivo"},
    CodeText{err::kForwardConnected, "Inoltro al broker: connesso"},
    CodeText{err::kForwardBack, "Inoltro al broker: di nuovo connesso"},
    CodeText{err::kForwardLost, "Inoltro al broker: connessione persa"},
    CodeText{err::kForwardRefused, "Inoltro al broker: connessione rifiutata dal broker"},
    CodeText{err::kForwardUnreachable, "Inoltro al broker: broker non raggiungibile"},
    CodeText{err::kForwardTlsFailed,
             "Inoltro al broker: connessione TLS non riuscita, certificato del broker non "
             "verificato"},
    // Protocol status texts. Codes of this range without an entry have an empty text.
    CodeText{status::kOk, "OK"},
    CodeText{status::kHandshake, "Protocol handshaking in progress"},
    CodeText{status::kFileRejected, "File rejected"},
    CodeText{status::kFileSkipped, "File skipped "},
    CodeText{status::kTimeout, "Time out in protocol"},
    CodeText{status::kBadCheck, "Bad checksum or CRC"},
    CodeText{status::kProtocolError, "Error in protocol"},
    CodeText{status::kCancelRequested, "Cancel requested"},
    CodeText{status::kEndOfFile, "At end of file"},
    CodeText{status::kSequenceError, "Block was out of sequence"},
    CodeText{status::kCarrierLost, "Aborting on carrier loss"},
};

// errno values that have a code of their own on the Windows side of the product.
constexpr std::array<std::pair<int, int>, 10> kOsMap{{
    {ENOENT, err::kFileNotFound},
    {ENXIO, err::kFileNotFound},
    {ENODEV, err::kFileNotFound},
    {ENOTDIR, err::kPathNotFound},
    {EMFILE, err::kTooManyOpenFiles},
    {ENFILE, err::kTooManyOpenFiles},
    {EACCES, err::kFileAccessDenied},
    {EPERM, err::kFileAccessDenied},
    {EBUSY, err::kFileAccessDenied},
    {EWOULDBLOCK, err::kFileAccessDenied},
}};

}  // namespace

std::string_view ErrorText(int code) {
  for (const auto& entry : kTable) {
    if (entry.code == code) return entry.text;
  }
  return {};
}

std::string ErrorMessage(int code) {
  if (auto text = ErrorText(code); !text.empty()) return std::string(text);
  if (code <= -err::kOsErrorBase) return std::strerror(-code - err::kOsErrorBase);
  return "Error " + std::to_string(code);
}

int OsErrorCode(int errnum) {
  for (const auto& [os, ours] : kOsMap) {
    if (os == errnum) return ours;
  }
  return -(err::kOsErrorBase + errnum);
}

std::string InvalidIntegerMessage(std::string_view text) {
  // The value is the file's text, like a path: shown through the same conversion.
  return "'" + Utf8ToCp1252(text) + "' is not a valid integer value";
}

std::string WriteRefusedMessage(std::string_view path) {
  // The path is the system's UTF-8; the message is shown as the product's cp1252 texts are.
  return "Unable to write to " + Utf8ToCp1252(path);
}

std::string PortHeldMessage(std::string_view command, int pid) {
  return "Porta seriale in uso da " + std::string(command) + " (PID " + std::to_string(pid) + ")";
}

std::string ConfigMissingMessage(std::string_view path) {
  return "File di configurazione " + Utf8ToCp1252(path) + " non trovato";
}

std::string ConfigServedMessage(std::string_view path, bool byService, long pid) {
  const std::string holder =
      pid == 0 ? std::string("un'altra istanza di Quorvane")
               : std::string(byService ? "il servizio di Quorvane" : "Quorvane sul desktop") +
                     " (PID " + std::to_string(pid) + ")";
  return "File di configurazione " + Utf8ToCp1252(path) + " gi\xE0 in uso: lo serve " + holder;
}

std::string ModeNotServedMessage(std::string_view mode) {
  return "Modalit\xE0 " + Utf8ToCp1252(mode) +
         " non disponibile come servizio: senza desktop si memorizza solo in modalit\xE0 KR418";
}

std::string HandOverMessage(std::string_view path, std::string_view why) {
  // Said on the command line before anything else runs, in the language of its other answers.
  return "quorvane: cannot start the service program " + std::string(path) + ": " +
         std::string(why);
}

}  // namespace qv
