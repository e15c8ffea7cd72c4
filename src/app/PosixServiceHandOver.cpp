#include "app/ServiceHandOver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "common/ErrorCodes.h"
#include "common/OsFiles.h"

namespace qv::app {

int HandOverToService(char** argv) {
  const std::string program = os::ExecutablePath();
  std::string service = program.substr(0, os::LastSeparator(program) + 1) + "quorvane-service";
  argv[0] = service.data();
  execv(service.c_str(), argv);
  std::cerr << HandOverMessage(service, std::strerror(errno)) << "\n";
  return 1;
}

}  // namespace qv::app
