#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <random>

#include "support/AppRun.h"

namespace {

using qv::test::AppConfig;
using qv::test::AppRun;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

std::string Text(size_t lines) {
  std::string out;
  for (size_t i = 0; i < lines; ++i) out += "line " + std::to_string(i) + ": articolo;qta;\xE8\r\n";
  return out;
}

// After the terminal's EOT the program sends every file of its folder; gkermit receives them
// through the simulated line and they must arrive byte for byte, followed by the resume command.
TEST(UploadE2e, FolderArrivesByteIdenticalThenResume) {
  const struct {
    const char* name;
    int baud;
    std::map<std::string, std::string> files;
    std::vector<std::string> noise;
  } cases[] = {
      {"115200 baud, text and binary",
       115200,
       {{"articoli.txt", Text(300)},
        {"image.bin", RandomBytes(20000, 1)},
        {"empty.dat", ""},
        {"ctrl.bin", std::string("\x01\x02\x03\x04\x1B\x7F\x80\xFF#&~", 12)}},
       {}},
      {"9600 baud, small files", 9600, {{"a.txt", Text(20)}, {"b.bin", RandomBytes(700, 2)}}, {}},
      {"115200 baud, noise 1e-4 both ways",
       115200,
       {{"noisy.bin", RandomBytes(40000, 3)}, {"noisy.txt", Text(200)}},
       {"--error-rate", "1e-4", "--seed", "11"}},
  };
  for (const auto& c : cases) {
    AppConfig config;
    config.baud = c.baud;
    config.uploadFiles = c.files;
    config.linesimArgs = c.noise;
    AppRun app(config);
    const auto run =
        app.Terminal({"--record", "before the upload", "--eot", "--compare",
                      (app.Dir() / "upload").string(), "--transfer-timeout", "180000"});
    const std::string cable = app.Stop();
    EXPECT_EQ(run.exit, 0) << c.name << "\n" << run.err << run.out << cable;
    EXPECT_NE(
        run.out.find("files received " + std::to_string(c.files.size()) + ", resume commands 1"),
        std::string::npos)
        << c.name << "\n"
        << run.out;
    std::cout << c.name << ": " << run.out << cable;
  }
}

}  // namespace
