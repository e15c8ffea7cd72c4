#include <gtest/gtest.h>

#include <cerrno>

#include "common/ErrorCodes.h"
#include "common/Errors.h"

namespace qv {
namespace {

TEST(ErrorCodes, TextsComeFromOneTable) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, "OK"},
      {-2, "File not found"},
      {-5, "File access denied"},
      {-2007, "ie_NOpen - device not open"},
      {-3006, "Output buffer too small for block"},
      {-3007, "Buffer is empty"},
      {-6005, "Cancel requested"},
      {-6016, "Protocol aborted"},
      {4700, "OK"},
      {4707, "File skipped "},
      {4724, ""},
      {4730, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

TEST(ErrorCodes, OsErrorsMapToOurCodesOrKeepTheirOwnText) {
  EXPECT_EQ(OsErrorCode(ENOENT), err::kFileNotFound);
  EXPECT_EQ(OsErrorCode(EACCES), err::kFileAccessDenied);
  EXPECT_EQ(OsErrorCode(EBUSY), err::kFileAccessDenied);
  const int io = OsErrorCode(EIO);
  EXPECT_NE(io, err::kFileAccessDenied) << "EIO is 5 on Linux but must not read as -5";
  EXPECT_EQ(ErrorMessage(io), "Input/output error");
}

TEST(ErrorCodes, ExceptionCarriesCodeAndText) {
  try {
    CheckCode(-3006);
    FAIL() << "no exception";
  } catch (const ECommException& e) {
    EXPECT_EQ(e.ErrorCode(), -3006);
    EXPECT_STREQ(e.what(), "Output buffer too small for block");
  }
  EXPECT_NO_THROW(CheckCode(0));
  EXPECT_NO_THROW(CheckCode(17));
  EXPECT_EQ(EPortNotAssigned().ErrorCode(), -1005);
  EXPECT_EQ(EInternal().ErrorCode(), -1006);
}

}  // namespace
}  // namespace qv
