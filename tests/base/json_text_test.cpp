/*
 * Holds appendJson to the exact bytes of Json::dump, over strings with escapes and broken UTF-8
 * and over numbers, containers and keys. Each value goes through both writers and the two texts
 * are compared, so dump serves as the reference and no expected output is written out by hand.
 */
#include "core/base/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace velnor {
namespace {

std::string viaDump(const Json& v) {
  // Indent -1 gives compact text; the replace handler turns invalid UTF-8 into U+FFFD where the
  // default handler would throw.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string viaAppend(const Json& v) {
  // Starts from seven characters so that a writer which overwrites its target instead of appending
  // fails the test; substr(7) then drops them.
  std::string out = "prefix:";
  appendJson(out, v);
  return out.substr(7);
}

TEST(JsonText, WritesWhatDumpWrites) {
  // The explicit length of 4 in the control case keeps the embedded NUL and the letter after it.
  const std::vector<std::pair<const char*, std::string>> strings = {
      {"plain", "word word word"},
      {"empty", ""},
      {"quotes and backslashes", "say \"hi\" \\ there /"},
      {"named escapes", "a\bb\fc\nd\re\tf"},
      {"other controls", std::string("\x01\x1f\x00z", 4)},
      {"delete is not escaped", "\x7f"},
      {"two, three and four bytes", "caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80"},
      {"truncated sequence at the end", "abc\xe2\x80"},
      {"lone continuation byte", "a\x80z"},
      {"overlong slash", "\xc0\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80"},
      {"last code point", "\xf4\x8f\xbf\xbf"},
      {"invalid lead byte", "\xff rest"},
  };
  for (const auto& [what, text] : strings) {
    // Assigning the text, not parsing it, lets malformed bytes reach both writers unchanged.
    Json v = text;
    EXPECT_EQ(viaAppend(v), viaDump(v)) << what;
  }

  const std::vector<std::pair<const char*, Json>> values = {
      {"null", nullptr},
      {"booleans", Json::array({true, false})},
      {"integers", Json::array({0, -1, 42, std::numeric_limits<int64_t>::min(),
                                std::numeric_limits<int64_t>::max()})},
      {"unsigned", std::numeric_limits<uint64_t>::max()},
      {"floats", Json::array({0.5, -3.25, 1e300, 2.0})},
      {"empty containers", Json{{"a", Json::array()}, {"b", Json::object()}}},
      {"a row in key order", Json{{"id", "s1"},
                                  {"title", "T\xc3\xadtulo"},
                                  {"content", "<p>\"x\"\n</p>"},
                                  {"position", 3},
                                  {"deleted_at", nullptr},
                                  {"notes", Json{{"k", Json::array({1, "two", nullptr})}}}}},
      {"invalid text in a key", Json{{"bad\xff", 1}}},
  };
  for (const auto& [what, v] : values) EXPECT_EQ(viaAppend(v), viaDump(v)) << what;
}

}  // namespace
}  // namespace velnor
