// The recovery file beside the database: written whole, read back, damaged entries left out.
#include "core/editor/recovery_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base/error.h"
#include "core/platform/files.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

using testing::TempDir;

TEST(RecoveryFileTest, WritesBesideTheDatabaseAndReadsBack) {
  TempDir dir;
  RecoveryFile file(dir.path());
  EXPECT_EQ(file.path(), dir.path() / "velnor-recovery.json");
  EXPECT_TRUE(file.read().empty());

  // The \x escapes spell curly quotes as raw UTF-8 bytes, so the second entry shows that non-ASCII
  // text and an empty title both survive the round trip through JSON.
  file.write({{"s1", "Dusk", "<p>Old one two</p>", 3},
              {"s2", "", "<p>\xE2\x80\x9CQuiet\xE2\x80\x9D</p>", 1}});
  auto texts = file.read();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].sceneId, "s1");
  EXPECT_EQ(texts[0].title, "Dusk");
  EXPECT_EQ(texts[0].content, "<p>Old one two</p>");
  EXPECT_EQ(texts[0].wordCount, 3);
  EXPECT_EQ(texts[1].content, "<p>\xE2\x80\x9CQuiet\xE2\x80\x9D</p>");

  // A later write replaces the whole file; writing nothing removes it.
  file.write({{"s3", "", "<p>x</p>", 1}});
  ASSERT_EQ(file.read().size(), 1u);
  file.write({});
  EXPECT_FALSE(std::filesystem::exists(file.path()));
  file.discard();  // nothing there: no error
}

TEST(RecoveryFileTest, SkipsEntriesOfTheWrongShape) {
  // Seven entries go in and three come out: an empty or numeric sceneId, a missing content and a
  // bare string each drop only their own entry.
  Json json = Json::parse(R"({"version": 1, "scenes": [
    {"sceneId": "ok", "content": "<p>a</p>", "wordCount": 1},
    {"sceneId": "", "content": "<p>b</p>"},
    {"sceneId": 7, "content": "<p>c</p>"},
    {"sceneId": "no-content"},
    {"sceneId": "negative", "content": "<p>d</p>", "wordCount": -4},
    "text",
    {"sceneId": "huge", "content": "", "wordCount": 18446744073709551615}
  ]})");
  auto texts = recoveredTextsFromJson(json);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].sceneId, "ok");
  EXPECT_EQ(texts[1].sceneId, "negative");
  // An out-of-range count doesn't cost the user the text: -4 is raised to 0 and the entry stays.
  EXPECT_EQ(texts[1].wordCount, 0);
  // 18446744073709551615 is 2^64 - 1, too large for int64_t, so it is capped at INT64_MAX instead
  // of wrapping to -1. Empty content is accepted here, unlike an empty sceneId.
  EXPECT_EQ(texts[2].wordCount, INT64_MAX);
  // A root that is not an object gives an empty list, not an error.
  EXPECT_TRUE(recoveredTextsFromJson(Json("nothing")).empty());
}

TEST(RecoveryFileTest, ADamagedFileIsReportedAndKept) {
  TempDir dir;
  RecoveryFile file(dir.path());
  // The JSON stops inside the array, so parsing itself fails, unlike the badly shaped entries
  // above.
  writeWholeFile(file.path().string(), "{\"scenes\": [");
  EXPECT_THROW(file.read(), Error);
  EXPECT_TRUE(std::filesystem::exists(file.path()));
}

}  // namespace
}  // namespace velnor
