#pragma once
// A transfer record with its Kermit part on a memory port, for the layer tests.
#include <memory>

#include "MemoryPort.h"
#include "transfer/Framework.h"
#include "transfer/KermitParams.h"

namespace qv::test {

struct KermitEngine {
  KermitEngine() : r(InitTransferRecord(&port, 0)) { KermitInit(*r); }
  MemoryPort port;
  std::unique_ptr<TransferRecord> r;
};

}  // namespace qv::test
