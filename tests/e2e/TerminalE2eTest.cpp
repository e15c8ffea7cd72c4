#include <gtest/gtest.h>

#include <random>

#include "lineio/ByteText.h"
#include "support/AppRun.h"

namespace {

using qv::test::AppConfig;
using qv::test::AppRun;

// Records of 0 to 120 bytes drawn from every byte value that can travel inside a message.
// "@" is left out: "@1", "@2" or "@3" inside data would be read as a field marker by the
// receiver, which is the line protocol's own ambiguity, not a fault of the program.
std::vector<std::string> VariedRecords(size_t count) {
  std::mt19937 rng(418);
  std::vector<std::string> records;
  for (size_t i = 0; i < count; ++i) {
    std::string r(rng() % 121, '\0');
    for (auto& c : r) {
      do c = static_cast<char>(rng() & 0xFF);
      while (c == '\x02' || c == '\x03' || c == '\x1B' || c == '@');
    }
    records.push_back(std::move(r));
  }
  return records;
}

// The program's substitution as configured below: ";" -> "," and "~" dropped, then "," -> "."
// for commas that were in the record (a substituted character is never looked at again).
std::string Substituted(const std::string& record) {
  std::string out;
  for (const char c : record) {
    if (c == ';')
      out += ',';
    else if (c == ',')
      out += '.';
    else if (c != '~')
      out += c;
  }
  return out;
}

TEST(TerminalE2e, ThousandRecordsStoredExactlyWithSubstitutionsAndBadOnesRefused) {
  AppConfig config;
  config.codes = {{"Character1", ';'}, {"Substitute1", ','}, {"Character2", '~'},
                  {"Substitute2", -1}, {"Character3", ','},  {"Substitute3", '.'}};
  AppRun app(config);

  const auto records = VariedRecords(1000);
  std::vector<std::string> args;
  std::string expected;
  for (size_t chunk = 0; chunk < 10; ++chunk) {
    std::string lines;
    for (size_t i = chunk * 100; i < (chunk + 1) * 100; ++i) {
      lines += qvtools::EncodeEscapes(records[i]) + "\n";
      expected += Substituted(records[i]);
    }
    const std::string name = "records" + std::to_string(chunk) + ".txt";
    qv::test::WriteFileBytes(app.Dir() / name, lines);
    // Rejected records between the chunks must leave no trace in the data file.
    args.insert(args.end(),
                {"--records", (app.Dir() / name).string(), "--bad-length", "NOT STORED 1",
                 "--bad-checksum", "NOT STORED 2", "--abandon", "NOT STORED 3", "--noise", "50"});
  }
  const auto run = app.Terminal(args);
  EXPECT_EQ(run.exit, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("\"o\" 1000, \"k\" 20"), std::string::npos) << run.out;
  const std::string stored = app.DataFile();
  EXPECT_EQ(stored.size(), expected.size());
  EXPECT_TRUE(stored == expected) << "the data file differs from the accepted records";
}

}  // namespace
