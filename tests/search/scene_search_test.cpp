/*
 * Tests scene search at two levels. The rule tests turn HTML into plain text, lower it, find the
 * query and cut an excerpt around the match; the fixture tests run the same kind of query through
 * an index over a real store. The index works on the active story and keeps its plain text between
 * queries, so several tests change scenes and then search again.
 */
#include "core/search/scene_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/base/json.h"
#include "core/store/library_store.h"
#include "core/text/text.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// Rows shared with the page's tests: what the page's own string functions give for each case.
TEST(SceneSearchRules, ExcerptsMatchTheSharedTable) {
  std::ifstream in(std::string(VELNOR_TEST_DATA_DIR) + "/scene_search.json");
  std::stringstream buffer;
  buffer << in.rdbuf();
  Json table = Json::parse(buffer.str());
  // Without this, an empty or missing table would run no cases and still pass.
  ASSERT_FALSE(table["sceneSearch"].empty());
  for (const auto& row : table["sceneSearch"]) {
    std::string name = row["name"];
    std::string plain = searchPlainText(row["html"].get<std::string>());
    std::string lowered = toLowerFull(plain);
    std::string needle = toLowerFull(row["query"].get<std::string>());
    // The position is a byte offset into the lowered text, while the match length is passed on in
    // UTF-16 units; mixing up the two would go wrong for text beyond ASCII.
    std::size_t at = lowered.find(needle);
    if (row["excerpt"].is_null()) {
      EXPECT_EQ(at, std::string::npos) << name;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(searchExcerpt(plain, lowered, at, utf16Length(needle)), row["excerpt"]) << name;
  }
}

// The query must occur in the text, because the result of find is passed on unchecked.
std::string excerptOf(const std::string& plain, const std::string& query) {
  std::string lowered = toLowerFull(plain);
  std::string needle = toLowerFull(query);
  return searchExcerpt(plain, lowered, lowered.find(needle), utf16Length(needle));
}

TEST(SceneSearchRules, ACutNeverSplitsACharacter) {
  // Each cut falls between the two UTF-16 units of an emoji: the emoji is taken whole.
  const std::string emoji = "\U0001F600";
  // The context is 60 UTF-16 units on each side. Before the match, 59 letters leave one unit,
  // which is half of the two-unit emoji, and the same holds after it. The outer "s" and "tail" are
  // dropped and replaced by ellipses.
  std::string plain =
      "s" + emoji + std::string(59, 'x') + "MATCH" + std::string(59, 'w') + emoji + "tail";
  EXPECT_EQ(excerptOf(plain, "match"), "\u2026" + emoji + std::string(59, 'x') + "MATCH" +
                                           std::string(59, 'w') + emoji + "\u2026");

  // A dotted capital I lowers to two units, so the context counts it twice, as the page does.
  std::string dotted;
  for (int i = 0; i < 40; ++i) dotted += "\u0130";
  // The 60 units of context hold 30 of these letters at two lowered units each. The excerpt is cut
  // from the original text, where each letter takes two UTF-8 bytes, hence 30 * 2. The match ends
  // the text, so no ellipsis follows it.
  EXPECT_EQ(excerptOf("ab" + dotted + "target", "target"),
            "\u2026" + dotted.substr(dotted.size() - 30 * 2) + "target");
}

class SceneSearchTest : public testing::StoreTest {
 protected:
  LibraryStore& lib = ctx.library();
  SceneSearchIndex index;
  Story story = lib.createStory("Novel");
  Chapter chapter = lib.createChapter(story.id, std::nullopt, "Harbour Days");

  // The returned scene was read before its content was set, so tests should rely on its id and not
  // on its content.
  Scene scene(const std::string& title, const std::string& html, const Chapter* in = nullptr) {
    Scene s = lib.createScene((in ? *in : chapter).id, story.id, title);
    lib.updateScene(s.id, Json{{"content", html}});
    return s;
  }
  std::vector<std::string> titles(const std::vector<SceneSearchResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
  }
  void SetUp() override { lib.setActiveStory(story.id); }
};

TEST_F(SceneSearchTest, FindsTextAndTitlesOfTheActiveStoryOnly) {
  Scene a = scene("Arrival", "<p>The boat reached the <strong>harbour</strong> at dawn.</p>");
  scene("The Harbour", "<p>Nothing here.</p>");
  scene("", "<p>Another harbour.</p>");
  Scene gone = scene("Deleted", "<p>harbour</p>");
  lib.deleteScene(gone.id);
  Story other = lib.createStory("Other");
  Chapter otherChapter = lib.createChapter(other.id, std::nullopt, "X");
  lib.createScene(otherChapter.id, other.id, "harbour elsewhere");
  // Makes the first story active again whatever creating the second one did, so the match in the
  // other story has to be left out.
  lib.setActiveStory(story.id);

  auto results = index.search(lib, "HARBOUR");
  ASSERT_EQ(titles(results),
            (std::vector<std::string>{"Arrival", "The Harbour", "Untitled Scene"}));
  EXPECT_EQ(results[0].sceneId, a.id);
  EXPECT_EQ(results[0].chapterTitle, "Harbour Days");
  EXPECT_EQ(results[0].excerpt, "The boat reached the harbour at dawn.");
  EXPECT_EQ(results[1].excerpt, "");  // the title alone matched
}

TEST_F(SceneSearchTest, ShortBlankOrLiteralQueries) {
  scene("One", "<p>a harbour, axb &amp; Tom</p>");
  struct Case {
    const char* query;
    // A single letter and blank text, no-break spaces included, find nothing, while two characters
    // are enough. The dot is literal, or "a.b" would match "axb". The entity is decoded before
    // matching, so "amp" is absent and "& tom" is found.
    std::size_t found;
  } cases[] = {{"h", 0},     {"  ", 0}, {"\u00a0\u00a0", 0}, {"a.b", 0},       {"amp", 0},
               {"& tom", 1}, {"r,", 1}, {" harbour", 1},     {"\U0001F600", 0}};
  for (const auto& c : cases) EXPECT_EQ(index.search(lib, c.query).size(), c.found) << c.query;
}

TEST_F(SceneSearchTest, StopsAtTwentyResults) {
  // One scene more than the limit, so the last title shows that the first twenty are kept and the
  // 21st is dropped.
  for (int i = 1; i <= 21; ++i) scene("Scene " + std::to_string(i), "<p>the tide</p>");
  auto results = index.search(lib, "tide");
  ASSERT_EQ(results.size(), 20u);
  EXPECT_EQ(results.back().title, "Scene 20");
}

TEST_F(SceneSearchTest, KeepsPlainTextBetweenQueriesAndFollowsChanges) {
  Scene a = scene("A", "<p>first draft</p>");
  scene("B", "<p>other words</p>");
  EXPECT_EQ(index.search(lib, "draft").size(), 1u);
  // Taken after the first search, so the initial building is not counted below.
  std::size_t built = index.builds();
  EXPECT_EQ(index.search(lib, "words").size(), 1u);
  EXPECT_EQ(index.builds(), built);  // nothing changed, nothing rebuilt

  lib.updateScene(a.id, Json{{"content", "<p>second version</p>"}});
  EXPECT_EQ(index.search(lib, "draft").size(), 0u);
  EXPECT_EQ(titles(index.search(lib, "version")), std::vector<std::string>{"A"});
  // The two searches since the update add one build between them: the first picks up the new text
  // and the second reuses it.
  EXPECT_EQ(index.builds(), built + 1);
}

}  // namespace
}  // namespace velnor
