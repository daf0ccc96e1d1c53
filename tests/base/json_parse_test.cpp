#include "core/base/json_parse.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "tests/support/deep_json.h"

namespace velnor {
namespace {

using velnor::testing::deepMember;

TEST(JsonParse, NestingPastTheLimitIsRefusedBeforeItIsBuilt) {
  for (int depth : {100000, 80000, kMaxJsonDepth + 1}) {
    SCOPED_TRACE(depth);
    std::string text = deepMember(depth);
    EXPECT_FALSE(tryParseJson(text));
    try {
      parseJson(text, "The manifest");
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Error::Kind::Format);
      EXPECT_STREQ(e.what(), "The manifest is nested deeper than 128 levels");
    }
    // The shallow part can still be read: the member after the deep one survives.
    JsonReading r = readJson(text);
    EXPECT_TRUE(r.tooDeep);
    ASSERT_TRUE(r.value.is_object());
    EXPECT_EQ(r.value["b"], 2);
  }
}

TEST(JsonParse, ReadsWhatIsWithinTheLimit) {
  EXPECT_EQ(parseJson(deepMember(kMaxJsonDepth))["b"], 2);
  // Brackets inside strings, escaped quotes among them, are text, not nesting.
  std::string text = "{\"t\":\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"}";
  EXPECT_FALSE(nestsDeeperThan(text, 2));
  EXPECT_EQ(parseJson(text)["t"].get<std::string>().size(), 1001u);
  EXPECT_THROW(parseJson("{\"a\":", "The reply"), Error);
  EXPECT_FALSE(readJson("[1,").value.is_object());
  EXPECT_TRUE(readJson("[1,").value.is_discarded());
}

}  // namespace
}  // namespace velnor
