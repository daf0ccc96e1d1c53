// Renaming a world-note category: one store operation, one transaction.
#include <gtest/gtest.h>

#include <map>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "core/store/story_bible_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Gives each test one story with four notes, two of them in "Magic", so a rename has both notes to
// move and notes to leave alone.
class CategoryRenameTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    story = ctx.library().createStory("S").id;
    for (auto [title, category] : {std::pair{"Tides", "Magic"},
                                   {"Runes", "Magic"},
                                   {"Kings", "History"},
                                   {"Map", "General"}})
      ids[title] = bible.createWorldNote(story, Json{{"title", title}, {"category", category}}).id;
    // The rename and worldNotes() take no story id, so the story has to be loaded before they are
    // used.
    bible.load(story);
  }

  // Asks the database and not the store, so a test can compare what was saved with what the store
  // holds in memory.
  std::string categoryOf(const std::string& title) {
    return scalar("SELECT category FROM world_notes WHERE id = ?", {ids[title]});
  }

  StoryBibleStore& bible = ctx.bible();
  std::string story;
  std::map<std::string, std::string> ids;
};

TEST_F(CategoryRenameTest, EveryNoteOfTheCategoryTakesTheTrimmedNameAtOnce) {
  // Moves the clock on, so that the `updated_at` of the rename differs from the time the notes
  // were created.
  tick();
  size_t events = sink.events.size();
  EXPECT_EQ(bible.renameWorldNoteCategory("Magic", "  Sorcery "), 2);
  EXPECT_EQ(categoryOf("Tides"), "Sorcery");
  EXPECT_EQ(categoryOf("Runes"), "Sorcery");
  EXPECT_EQ(categoryOf("Kings"), "History");
  EXPECT_EQ(scalar("SELECT updated_at FROM world_notes WHERE id = ?", {ids["Tides"]}),
            "2024-03-10T12:00:00.001Z");
  // One event carrying both notes.
  ASSERT_EQ(sink.events.size(), events + 1);
  EXPECT_EQ(sink.last()["upsert"]["worldNotes"].size(), 2u);
  for (const auto& n : bible.worldNotes())
    if (n.title == "Tides" || n.title == "Runes") EXPECT_EQ(n.category, "Sorcery");
}

// The result counts only the notes that moved, here "Kings", although the category holds three
// afterwards.
TEST_F(CategoryRenameTest, RenamingOntoAnExistingCategoryMergesTheTwo) {
  EXPECT_EQ(bible.renameWorldNoteCategory("History", "Magic"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM world_notes WHERE category = 'Magic'"), 3);
}

// A blank name is an error, while a name that is equal after trimming, or a category without
// notes, returns 0. None of the three may send an event.
TEST_F(CategoryRenameTest, ABlankOrUnchangedNameChangesNothing) {
  size_t events = sink.events.size();
  EXPECT_THROW(bible.renameWorldNoteCategory("Magic", "   "), Error);
  EXPECT_EQ(bible.renameWorldNoteCategory("Magic", " Magic "), 0);
  EXPECT_EQ(bible.renameWorldNoteCategory("Nothing here", "Else"), 0);
  EXPECT_EQ(sink.events.size(), events);
  EXPECT_EQ(count("SELECT COUNT(*) FROM world_notes WHERE category = 'Magic'"), 2);
}

// RAISE(ABORT) undoes only the statement that failed. The update of "Runes" has gone through by
// then, so it returns to "Magic" only if the whole transaction is rolled back.
TEST_F(CategoryRenameTest, AFailureHalfWayLeavesEveryNoteAsItWas) {
  // A trigger refusing the second note's update (Runes sorts first) stands in for a disk failing
  // half-way.
  ctx.database().execute(
      "CREATE TRIGGER refuse BEFORE UPDATE OF category ON world_notes WHEN OLD.title = 'Tides' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  size_t events = sink.events.size();
  EXPECT_THROW(bible.renameWorldNoteCategory("Magic", "Sorcery"), Error);
  EXPECT_EQ(categoryOf("Tides"), "Magic");
  EXPECT_EQ(categoryOf("Runes"), "Magic");
  // Neither the listeners nor the notes in memory may show a rename that was not saved.
  EXPECT_EQ(sink.events.size(), events);
  for (const auto& n : bible.worldNotes()) EXPECT_NE(n.category, "Sorcery");
}

}  // namespace
}  // namespace velnor
