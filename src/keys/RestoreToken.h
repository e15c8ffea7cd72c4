#pragma once
// The portal's restore token: what lets a later start skip the approval the user gave once.
// It grants control of the keyboard, so it is kept like a password: in a file of its own that
// only the user can read, never in the INI (which is shared and copied around), never logged.
//
//   RestoreTokenPath(key)         $XDG_STATE_HOME/quorvane/portal-restore-token, or under
//                                 ~/.local/state; empty without an absolute XDG_STATE_HOME or
//                                 HOME. With the key of an INI named on the command line,
//                                 "portal-restore-token-<key>": each copy of the program
//                                 holds a session of its own, and a token serves one session
//   ReadRestoreToken(path)        the token kept there; empty when there is none or the file
//                                 holds something else than a token
//   SaveRestoreToken(path, token) replaces the token: the file is written anew with mode 0600
//                                 (its folder made with 0700) and renamed into place, so a
//                                 reader never sees half a token; false when it failed
//
// Only a regular file is read or written, and opening one never waits: anything else at the
// path (a FIFO, a device) is taken for no token, since waiting on it would hold the caller,
// the UI thread, and the serial line with it, for good.
// The portal's tokens are single-use: each approved start hands out the next one.
// Thread: any.
#include <string>
#include <string_view>

namespace qv {

std::string RestoreTokenPath(std::string_view configKey = {});
std::string ReadRestoreToken(const std::string& path);
bool SaveRestoreToken(const std::string& path, std::string_view token);

}  // namespace qv
