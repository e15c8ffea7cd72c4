#pragma once
// The broker password, read from a file of its own so that it never sits in the INI.
//
//   ReadSecretFile(path, secret)   0 and the file's first line in `secret`; kForwardSecretExposed
//                                  when others than the owner may read the file (POSIX: any
//                                  group or other permission bit), kForwardSecretUnreadable when
//                                  it cannot be read or is no regular file
//   OnlyOwnerMayRead(fd)           the platform's check (PosixSecretFile.cpp: the mode bits;
//                                  Win32SecretFile.cpp: the file's access list is the user
//                                  profile's business there, and is not examined)
//
// The secret is never put into a status line, a box or an error text.
// Thread: any.
#include <string>

namespace qv::forward {

int ReadSecretFile(const std::string& path, std::string& secret);
bool OnlyOwnerMayRead(int fd);

}  // namespace qv::forward
