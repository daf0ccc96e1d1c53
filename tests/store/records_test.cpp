/*
 * Checks how store records cross to Json and back. A Story becomes Json by plain assignment and
 * returns through get<Story>(), and the other records are read the same way. Reading is more
 * lenient than writing: it takes a number for a flag, null for a list and a record with keys left
 * out. A value of the wrong type still throws Error, so bad input cannot pass as a default.
 */
#include "core/store/records.h"

#include <gtest/gtest.h>

#include "core/base/error.h"

namespace velnor {
namespace {

// The keys are compared as an ordered list, so a field that is added, renamed or moved in the
// conversion fails here, not just a missing one.
TEST(Records, StoryCrossesJsonWithColumnNamesInColumnOrder) {
  Story s;
  s.id = "abc";
  s.title = "Night Train";
  s.tags = {"noir", "trains"};
  s.archived = true;
  s.target_words = 50000;
  s.created_at = s.updated_at = "2024-01-01T00:00:00.000Z";
  Json j = s;
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                            "title",
                                            "genre",
                                            "status",
                                            "synopsis",
                                            "cover_image",
                                            "target_words",
                                            "tags",
                                            "archived",
                                            "created_at",
                                            "updated_at",
                                            "deleted_at",
                                            "sync_status",
                                            "server_updated_at",
                                            "language",
                                            "deadline",
                                            "writing_days",
                                            "character_fields",
                                            "location_fields",
                                            "scene_labels"}));
  // An unset optional is written as null and not left out. The status was not set above, so
  // "drafting" is the record's own default.
  EXPECT_EQ(j["genre"], nullptr);
  EXPECT_EQ(j["status"], "drafting");
  EXPECT_EQ(j["tags"], Json::array({"noir", "trains"}));
  EXPECT_EQ(j["archived"], true);

  Story back = j.get<Story>();
  EXPECT_EQ(back.title, "Night Train");
  EXPECT_EQ(back.tags, s.tags);
  EXPECT_TRUE(back.archived);
  EXPECT_EQ(back.target_words, 50000);
  EXPECT_FALSE(back.genre.has_value());
}

TEST(Records, ReadingAcceptsArchivedAsNumberAndNullTags) {
  Story s = Json{{"id", "x"}, {"title", "t"}, {"archived", 1}, {"tags", nullptr}}.get<Story>();
  EXPECT_TRUE(s.archived);
  EXPECT_TRUE(s.tags.empty());
  // Keys that are absent do not throw; only archived is given here.
  Story z = Json{{"archived", 0}}.get<Story>();
  EXPECT_FALSE(z.archived);
}

TEST(Records, ReadingRejectsValuesOfTheWrongType) {
  EXPECT_THROW((Json{{"position", "first"}}.get<Part>()), Error);
  EXPECT_THROW((Json{{"title", 3}}.get<Scene>()), Error);
  EXPECT_THROW((Json{{"tags", "noir"}}.get<Story>()), Error);
  // A count must be whole: 1.5 has a fraction and is refused, while 3.0 loses nothing as an
  // integer and reads as 3.
  EXPECT_THROW((Json{{"word_count", 1.5}}.get<Chapter>()), Error);
  EXPECT_EQ((Json{{"word_count", 3.0}}.get<Chapter>().word_count), 3);
}

}  // namespace
}  // namespace velnor
