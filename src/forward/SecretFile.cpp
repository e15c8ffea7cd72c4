#include "forward/SecretFile.h"

#include <array>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"

#include <unistd.h>

namespace qv::forward {
namespace {

constexpr int64_t kMostSecretBytes = 4096;

}  // namespace

int ReadSecretFile(const std::string& path, std::string& secret) {
  os::FileFacts facts;
  const int fd = os::OpenForReading(path, os::ReadShare::kAnyone, &facts);
  if (fd < 0) return err::kForwardSecretUnreadable;
  int code = 0;
  std::array<uint8_t, kMostSecretBytes> bytes{};
  int64_t got = 0;
  if (!OnlyOwnerMayRead(fd)) {
    code = err::kForwardSecretExposed;
  } else {
    got = os::ReadAt(fd, bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    if (got < 0) code = err::kForwardSecretUnreadable;
  }
  ::close(fd);
  if (code != 0) return code;
  secret.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(got));
  // The first line: an editor's line end is no part of the password.
  secret = secret.substr(0, secret.find_first_of("\r\n"));
  return 0;
}

}  // namespace qv::forward
