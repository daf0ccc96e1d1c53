/*
 * Follows the 64-bit limit on whole numbers from JSON values up to word counts. wholeNumber must
 * yield nothing for a value it cannot hold, and fromJson must throw for such a record field. The
 * editor must refuse a count above kMaxWordCount, yet still save in a chapter whose stored counts
 * are far above it.
 */
#include "core/base/numbers.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/editor/editor_service.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/records.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

// The edge is not symmetric: -2^63 fits and 2^63 does not, whether written as an integer or as a
// float. 3.0 counts as whole, while 2.5, the text "7" and null do not.
TEST(WholeNumber, OnlyValuesWithinSixtyFourBitsAreWholeNumbers) {
  struct Case {
    const char* json;
    std::optional<int64_t> expected;
  } cases[] = {
      {"3", 3},
      {"3.0", 3},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808.0", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"9223372036854775808.0", std::nullopt},
      {"1e300", std::nullopt},
      {"-1e300", std::nullopt},
      {"2.5", std::nullopt},
      {"\"7\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(wholeNumber(Json::parse(c.json)), c.expected);
  }
}

TEST(WholeNumber, RecordFieldsOutOfRangeAreRefusedNotWrapped) {
  for (const char* value : {"18446744073709551615", "1e300", "-1e19"}) {
    SCOPED_TRACE(value);
    Json fields =
        Json::parse(std::string(R"({"id": "s", "title": "T", "target_words": )") + value + "}");
    Story story;
    EXPECT_THROW(fromJson(fields, story), Error);
  }
}

class WordCountTest : public testing::StoreTest {};

TEST_F(WordCountTest, HugeCountsNeverBreakLaterSavesInTheirChapter) {
  ManuscriptRepository& m = ctx.manuscript();
  Story s = m.createStory("S");
  Chapter c = m.createChapter(s.id, std::nullopt, "C");
  Scene a = m.createScene(c.id, s.id, "A");
  Scene b = m.createScene(c.id, s.id, "B");
  Scene d = m.createScene(c.id, s.id, "D");
  // The scenes were created through the repository, not the library, so they are loaded here
  // before the editor saves.
  ctx.library().loadStories();
  ctx.library().loadStructure(s.id);
  EditorService editor(ctx);
  // The page may no longer send them…
  EXPECT_THROW(editor.saveScene(a.id, "<p>x</p>", kMaxWordCount + 1), Error);
  EXPECT_THROW(ctx.library().updateSceneWordCount(a.id, INT64_MAX), Error);
  // …but a database written before may hold two counts whose sum overflows.
  ctx.database().execute("UPDATE scenes SET word_count = ?1 WHERE id IN (?2, ?3)",
                         {INT64_MAX, a.id, b.id});
  // Reads in the counts that the raw UPDATE wrote without going through the library.
  ctx.library().loadStructure(s.id);
  EditorService::SaveResult r = editor.saveScene(d.id, "<p>three small words</p>", 3);
  // Each stored INT64_MAX counts as kMaxWordCount in the total, plus 3 for the new text.
  EXPECT_EQ(r.chapterWordCount, 2 * kMaxWordCount + 3);
  EXPECT_EQ(count("SELECT word_count FROM chapters WHERE id = ?1", {c.id}), 2 * kMaxWordCount + 3);
}

}  // namespace
}  // namespace velnor
