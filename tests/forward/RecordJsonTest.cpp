#include "forward/RecordJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace qv::forward {
namespace {

TEST(Base64, KnownVectors) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foobar", "Zm9vYmFy"},
               {std::string_view("\x00\xFF\xFE", 3), "AP/+"},
               {"\xE8\r\n", "6A0K"}};
  for (const auto& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.in;
}

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsTheRest) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {{"plain", "\"plain\""},
               {"a\"b\\c", "\"a\\\"b\\\\c\""},
               {"\r\n\t", "\"\\u000D\\u000A\\u0009\""},
               {std::string_view("\x00\x1F\x7F", 3), "\"\\u0000\\u001F\\u007F\""},
               {"\xC3\xA8", "\"\xC3\xA8\""}};
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.in), c.out);
}

// The record's bytes are all there, exactly (base64), and its text is the cp1252 reading as
// UTF-8; no line break survives into the message, which is one line of the outbox.
TEST(RecordJson, HoldsEveryFieldAndNoLineBreak) {
  RecordFields f{"pc-7",
                 "banco",
                 3,
                 42,
                 "2026-12-16T09:00:00+01:00",
                 "KR418",
                 std::string("A\xE8\r\n\x80\"", 6)};
  const std::string json = RecordJson(f);
  EXPECT_EQ(json,
            "{\"host\":\"pc-7\",\"ini\":\"banco\",\"port\":3,\"seq\":42,"
            "\"time\":\"2026-12-16T09:00:00+01:00\",\"mode\":\"KR418\","
            "\"text\":\"A\xC3\xA8\\u000D\\u000A\xE2\x82\xAC\\\"\",\"bytes\":\"QegNCoAi\"}");
  EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(HealthJson, SaysOfflineAndNullBeforeTheFirstRecord) {
  HealthFields h;
  h.version = "1.6.0.0";
  h.host = "pc";
  h.ini = "q";
  h.unsent = 5;
  EXPECT_EQ(HealthJson(h),
            "{\"online\":false,\"version\":\"1.6.0.0\",\"host\":\"pc\",\"ini\":\"q\","
            "\"port\":\"closed\",\"last_record\":null,\"stored\":0,\"refused\":0,\"unsent\":5}");
}

// The offset comes from the local zone, east and west of UTC, and across a day boundary.
TEST(IsoLocalTime, CarriesTheZoneOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  const struct {
    const char* zone;
    std::time_t at;
    const char* text;
  } cases[] = {{"UTC0", 0, "1970-01-01T00:00:00+00:00"},
               {"CET-1", 1797408000, "2026-12-16T09:00:00+01:00"},
               {"XST+5:30", 1797408000, "2026-12-16T02:30:00-05:30"}};
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(IsoLocalTime(c.at), c.text) << c.zone;
  }
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace qv::forward
