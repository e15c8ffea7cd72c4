#pragma once
// Where the Windows service keeps its files: %ProgramData%\Quorvane, the machine's own folder
// for a program that runs for no user in particular (the service account has no profile of
// the desktop user's, and Program Files is not for writing).
//
//   ServiceFolder(folder)  0 and `folder` (UTF-8, no trailing separator) set, the folder made
//                          when missing; or our code for why it cannot be
//   kServiceIniName        the INI's name there, when the command line names none
//   LogPathFor(iniPath)    the service's log beside its INI: the INI's name with
//                          "-service.log" in place of its extension, so two services on two
//                          INIs never share a log ("quorvane.INI" -> "quorvane-service.log")
//
// Windows builds only. Thread: any.
#include <string>
#include <string_view>

namespace qv::service {

inline constexpr std::string_view kServiceIniName = "quorvane.INI";

int ServiceFolder(std::string& folder);
std::string LogPathFor(std::string_view iniPath);

}  // namespace qv::service
