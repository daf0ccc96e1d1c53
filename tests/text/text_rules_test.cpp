// The shared table of text cases (tests/data/text_rules.json) is also read by the page's tests,
// so both sides count words and convert scene HTML alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/base/json.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// Runs the word counting, HTML conversion, XML escaping and cover image functions over rows read
// from one JSON table. The table is parsed on first use and kept in a function-local static that
// the tests share read-only. Each kind of rule has its own section, and a test loops over that
// section's rows. An empty section would let such a loop pass without checking anything, so a
// separate test requires the sections to be present and filled.
const Json& rules() {
  static const Json table = [] {
    std::ifstream in(std::string(VELNOR_TEST_DATA_DIR) + "/text_rules.json");
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Json::parse(buffer.str());
  }();
  return table;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two hex digits and the terminator: byte 10 becomes "0a", and no uint8_t needs a third digit.
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

TEST(TextRules, TableHoldsEveryRule) {
  for (const char* rule : {"countWords", "htmlToPlainText", "escapeXml", "parseCoverImage"}) {
    ASSERT_TRUE(rules().contains(rule)) << rule;
    EXPECT_FALSE(rules()[rule].empty()) << rule;
  }
}

TEST(TextRules, CountWordsAgreesWithTheTable) {
  for (const Json& c : rules()["countWords"]) {
    // Puts the row's name into any failure reported in this iteration, as the rows share the same
    // assertions.
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(countWords(c["html"].get<std::string>()), c["expected"].get<std::size_t>());
  }
}

TEST(TextRules, HtmlToPlainTextAgreesWithTheTable) {
  for (const Json& c : rules()["htmlToPlainText"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(htmlToPlainText(c["html"].get<std::string>()), c["expected"].get<std::string>());
  }
}

TEST(TextRules, EscapeXmlAgreesWithTheTable) {
  for (const Json& c : rules()["escapeXml"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(escapeXml(c["text"].get<std::string>()), c["expected"].get<std::string>());
  }
}

TEST(TextRules, ParseCoverImageAgreesWithTheTable) {
  for (const Json& c : rules()["parseCoverImage"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const std::string value = c["value"].get<std::string>();
    auto cover = parseCoverImage(value);
    const Json& expected = c["expected"];
    // A null expectation marks a value that must be refused, so there are no fields to compare.
    if (expected.is_null()) {
      EXPECT_FALSE(cover.has_value());
      continue;
    }
    // Leaves the test before an empty optional is dereferenced, which also skips the remaining
    // rows.
    ASSERT_TRUE(cover.has_value());
    EXPECT_EQ(cover->dataUrl, value);
    EXPECT_EQ(cover->mimeType, expected["mimeType"].get<std::string>());
    EXPECT_EQ(cover->ext, expected["ext"].get<std::string>());
    EXPECT_EQ(cover->base64, expected["base64"].get<std::string>());
    EXPECT_EQ(hex(cover->bytes), expected["bytesHex"].get<std::string>());
  }
}

}  // namespace
}  // namespace velnor
