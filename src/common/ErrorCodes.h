#pragma once
// Error codes and status codes of the port, the transfer engine and the settings, with their texts.
//
//   ErrorText(code)     the table text of a code, empty when the table has none
//   ErrorMessage(code)  the text shown to the user: the table text, else the OS text
//   OsErrorCode(errno)  an OS error number turned into our (negative) code
//   InvalidIntegerMessage(text)  the settings load's conversion failure for `text`
//   WriteRefusedMessage(path)    the settings save's failure to write the file at `path`
//   PortHeldMessage(cmd, pid)    the serial port refused because that program holds it
//   ConfigMissingMessage(path)   the service started on an INI that is not there
//   ConfigServedMessage(path, byService, pid)
//                                the service refused: another copy (the service or the desktop
//                                program, with its process id; pid 0: unknown) serves that INI
//   ModeNotServedMessage(mode)   the service refused: a mode that types into a desktop
//   HandOverMessage(path, why)   the desktop program could not start the service at `path`
//
// Every code and every text lives in ErrorCodes.cpp, and nowhere else.
#include <string>
#include <string_view>

namespace qv {

namespace err {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = -2;
inline constexpr int kPathNotFound = -3;
inline constexpr int kTooManyOpenFiles = -4;
inline constexpr int kFileAccessDenied = -5;
// A path that is no UTF-8 text (bytes of another code page in the INI file), which no Windows
// file call can be given without guessing.
inline constexpr int kInvalidPathText = -123;
inline constexpr int kReadBeyondEof = -100;
inline constexpr int kFileNotOpen = -103;
inline constexpr int kBadArgument = -1002;
inline constexpr int kPortNotAssigned = -1005;
inline constexpr int kInternal = -1006;
inline constexpr int kNotOpen = -2007;
inline constexpr int kOutputBufferTooSmall = -3006;
inline constexpr int kBufferIsEmpty = -3007;
inline constexpr int kNoMoreTriggers = -5001;
inline constexpr int kBadTriggerHandle = -5003;
inline constexpr int kTransferInProgress = -6001;
inline constexpr int kNoSearchMask = -6002;
inline constexpr int kNoMatchingFiles = -6003;
inline constexpr int kDirectoryNotFound = -6004;
inline constexpr int kCancelRequested = -6005;
inline constexpr int kFatalTimeout = -6006;
inline constexpr int kUnrecoverable = -6007;
inline constexpr int kSequenceError = -6009;
inline constexpr int kFileRejected = -6011;
inline constexpr int kCantWriteFile = -6012;
inline constexpr int kWindowTableFull = -6013;
inline constexpr int kCarrierLost = -6014;
inline constexpr int kNotSupported = -6015;
inline constexpr int kProtocolAborted = -6016;
// A fault of the sender itself (an exception that is no port failure): reported with its own
// text, so that it is never mistaken for a line fault.
inline constexpr int kTransferInternal = -6099;
// No keyboard to type into: the desktop has no X display, or one without the extensions.
inline constexpr int kKeyboardNoDisplay = -7001;
inline constexpr int kKeyboardDisplayUnavailable = -7002;
inline constexpr int kKeyboardNoXTest = -7003;
inline constexpr int kKeyboardNoXkb = -7004;
// ... or a Wayland desktop that cannot be reached or offers no virtual keyboard.
inline constexpr int kKeyboardNoWayland = -7005;
inline constexpr int kKeyboardWaylandUnavailable = -7006;
inline constexpr int kKeyboardNoVirtualKeyboard = -7007;
// A character that no key of the layout types, on a desktop with no other way to type it.
inline constexpr int kKeyboardCharUntypable = -7008;
// The desktop portal's keyboard (GNOME, KDE): missing, refused, unanswered, failed, or ended
// by the user after it started.
inline constexpr int kKeyboardNoPortal = -7009;
inline constexpr int kKeyboardPortalRefused = -7010;
inline constexpr int kKeyboardPortalNoAnswer = -7011;
inline constexpr int kKeyboardPortalNoKeyboard = -7012;
inline constexpr int kKeyboardPortalFailed = -7013;
inline constexpr int kKeyboardPortalClosed = -7014;
// A keyboard that worked lost its desktop: the X server, the Wayland compositor or the session
// bus went away (ended or restarted). A keyboard opened anew works once it is back.
inline constexpr int kKeyboardDisplayLost = -7015;
inline constexpr int kKeyboardWaylandLost = -7016;
inline constexpr int kKeyboardPortalBusLost = -7017;
// Forwarding records to a broker: a "[Forwarding]" section it cannot start with...
inline constexpr int kForwardBadBroker = -8001;
inline constexpr int kForwardBadTopic = -8002;
inline constexpr int kForwardBadOutboxLimit = -8003;
inline constexpr int kForwardSecretExposed = -8004;
inline constexpr int kForwardSecretUnreadable = -8005;
inline constexpr int kForwardOutboxUnusable = -8006;
// ... the local outbox ...
inline constexpr int kForwardOutboxWrite = -8007;
inline constexpr int kForwardOutboxFull = -8008;
inline constexpr int kForwardOutboxRoom = -8009;
// ... and the connection to the broker.
inline constexpr int kForwardStarted = -8010;
inline constexpr int kForwardConnected = -8011;
inline constexpr int kForwardBack = -8012;
inline constexpr int kForwardLost = -8013;
inline constexpr int kForwardRefused = -8014;
inline constexpr int kForwardUnreachable = -8015;
inline constexpr int kForwardTlsFailed = -8016;

// OS errors with no code of their own are kept apart from ours: -(kOsErrorBase + errno).
inline constexpr int kOsErrorBase = 10000;
}  // namespace err

namespace status {
inline constexpr int kOk = 4700;
inline constexpr int kHandshake = 4701;
inline constexpr int kFileRejected = 4703;
inline constexpr int kFileSkipped = 4707;
inline constexpr int kTimeout = 4708;
inline constexpr int kBadCheck = 4709;
inline constexpr int kProtocolError = 4712;
inline constexpr int kCancelRequested = 4713;
inline constexpr int kEndOfFile = 4714;
inline constexpr int kSequenceError = 4716;
inline constexpr int kCarrierLost = 4717;
inline constexpr int kKermitHeaderPending = 4725;
inline constexpr int kKermitHeaderReady = 4726;
inline constexpr int kKermitPacketReady = 4727;
inline constexpr int kKermitDataPending = 4728;
inline constexpr int kAborted = 4730;
}  // namespace status

std::string_view ErrorText(int code);
std::string ErrorMessage(int code);
int OsErrorCode(int errnum);
std::string InvalidIntegerMessage(std::string_view text);
std::string WriteRefusedMessage(std::string_view path);
std::string PortHeldMessage(std::string_view command, int pid);
std::string ConfigMissingMessage(std::string_view path);
std::string ConfigServedMessage(std::string_view path, bool byService, long pid);
std::string ModeNotServedMessage(std::string_view mode);
std::string HandOverMessage(std::string_view path, std::string_view why);

}  // namespace qv
