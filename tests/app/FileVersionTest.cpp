#include "app/FileVersion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "common/BuildInfo.h"
#include "common/OsFiles.h"
#include "support/TempDir.h"

namespace qv {
namespace {

using namespace std::string_literals;

// The marker text, spelt at run time: a literal marker would give this very test program a
// second version of its own and spoil the test that reads it.
std::string Marker(std::string_view version) {
  std::string prefix = "qvfileversion=";
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return prefix + std::string(version);
}

struct VersionCase {
  const char* name;
  std::string contents;
  std::string expected;
};

class FileVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FileVersionTest, ReadsTheMarkerOfTheFile) {
  test::TempDir dir;
  dir.Write("module", GetParam().contents);
  EXPECT_EQ(FileVersionString(dir.File("module")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FileVersionTest,
    ::testing::Values(
        VersionCase{"FourParts",
                    "\x7f"
                    "ELF.."s +
                        Marker("2.10.0.305") + "\0tail"s,
                    "2.10.0.305"},
        VersionCase{"LeadingZerosDropped", Marker("01.002.0.00") + '\0', "1.2.0.0"},
        VersionCase{"LargestParts", Marker("65535.65535.65535.65535") + '\0',
                    "65535.65535.65535.65535"},
        VersionCase{"MarkerAtEndOfFile", "xx" + Marker("3.1.4.1"), "3.1.4.1"},
        VersionCase{"PartOutOfRange", Marker("65536.0.0.0") + '\0', ""},
        VersionCase{"ThreeParts", Marker("1.2.3") + '\0', ""},
        VersionCase{"FiveParts", Marker("1.2.3.4.5") + '\0', ""},
        VersionCase{"EmptyPart", Marker("1..3.4") + '\0', ""},
        // The reader's own search text sits in every binary without a version after it.
        VersionCase{"BareMarkerSkippedForALaterOne",
                    Marker("") + "\0junk"s + Marker("7.0.0.9") + '\0', "7.0.0.9"},
        VersionCase{"NoMarker", "just some bytes\0\x01\x02"s, ""},
        VersionCase{"EmptyFile", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileVersionString, MarkerCutByTheReadChunkIsFound) {
  test::TempDir dir;
  for (std::size_t filler : {65536u - 5u, 65536u - 20u, 65536u + 3u}) {
    dir.Write("module", std::string(filler, 'x') + Marker("2.10.0.305") + '\0');
    EXPECT_EQ(FileVersionString(dir.File("module")), "2.10.0.305") << filler;
  }
}

TEST(FileVersionString, MissingFileGivesEmpty) {
  test::TempDir dir;
  EXPECT_EQ(FileVersionString(dir.File("absent")), "");
}

// This test program links the version helper, so it carries the build's version itself.
TEST(FileVersionString, RunningProgramCarriesTheBuildVersion) {
  EXPECT_EQ(FileVersionString(os::ExecutablePath()), build::kFileVersion);
}

}  // namespace
}  // namespace qv
