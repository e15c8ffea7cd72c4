#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "common/ErrorCodes.h"
#include "transfer/KermitSender.h"

namespace qv::test {
namespace {

// A fault of the sender's own (an exception that no port failure raises) ends the transfer as an
// internal error with its text, never as a line fault such as a lost carrier; the next transfer
// starts without it.
TEST(KermitSender, AnInternalFaultEndsTheTransferWithItsOwnCodeAndText) {
  KermitEngine e;
  e.port.sendFault = "vector::_M_realloc_insert";
  StartProtocol(*e.r, ProtocolKind::ptKermit, KermitPrepare, KermitTransmit);
  EXPECT_EQ(e.r->ErrorCode, err::kTransferInternal);
  EXPECT_EQ(e.r->ErrorDetail, "vector::_M_realloc_insert");
  EXPECT_EQ(ErrorMessage(e.r->ErrorCode), "Errore interno del trasferimento");

  e.port.sendFault.clear();
  KermitResetStatus(*e.r);
  EXPECT_EQ(e.r->ErrorCode, 0);
  EXPECT_TRUE(e.r->ErrorDetail.empty());
}

}  // namespace
}  // namespace qv::test
