// The POSIX check of the password file: no permission bit for the group or the others.
#include <sys/stat.h>

#include "forward/SecretFile.h"

namespace qv::forward {

bool OnlyOwnerMayRead(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace qv::forward
