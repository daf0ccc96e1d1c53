// Word documents made to make the reader work per pair of elements (open fields, long style
// chains, list levels), and manuscripts of very many chapters or scenes: each is read in one pass
// with its sound result. Their times are in bench/import_bench.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/zip_archive.h"
#include "core/import/manuscript_import.h"
#include "core/store/manuscript_repository.h"
#include "tests/export/export_fixtures.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Packs a document for the reader. The styles entry is left out when no styles are given, so most
// cases here also run without one.
std::string docx(const std::string& body, const std::string& styles = "") {
  ZipWriter zip(export_testing::kExportTime);
  zip.add("[Content_Types].xml", "<Types/>");
  zip.add("word/document.xml", std::string("<w:document xmlns:w=\"") + kW + "\"><w:body>" + body +
                                   "</w:body></w:document>");
  if (!styles.empty())
    zip.add("word/styles.xml",
            std::string("<w:styles xmlns:w=\"") + kW + "\">" + styles + "</w:styles>");
  return zip.finish();
}

// Reserves the full size first, since some results run to tens of megabytes.
std::string repeated(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The three marks of a Word field. Text between begin and separate is the field's instructions,
// text between separate and end its visible result.
const std::string kBegin = "<w:fldChar w:fldCharType=\"begin\"/>";
const std::string kSeparate = "<w:fldChar w:fldCharType=\"separate\"/>";
const std::string kEnd = "<w:fldChar w:fldCharType=\"end\"/>";

std::string run(const std::string& inner) {
  return "<w:r>" + inner + "</w:r>";
}
std::string text(const std::string& t) {
  return "<w:t xml:space=\"preserve\">" + t + "</w:t>";
}

// Sixteen character styles, each based on the next, with ids of 20,000 characters; the last
// one makes text bold.
std::string longStyleChain() {
  std::string styles;
  for (int i = 0; i < 16; ++i) {
    // Style i is based on style i + 1. The ids differ only after 20,000 equal characters, so
    // comparing two of them is costly, and a reader that walks the chain again for each run
    // repeats that cost.
    std::string id = std::string(20000, 'S') + std::to_string(i);
    std::string next = std::string(20000, 'S') + std::to_string(i + 1);
    // The last style, number 15, has no base and holds the bold, so a run that names style 0 gets
    // it after fifteen steps.
    styles += "<w:style w:type=\"character\" w:styleId=\"" + id + "\"><w:name w:val=\"s" +
              std::to_string(i) + "\"/>" +
              (i < 15 ? "<w:basedOn w:val=\"" + next + "\"/>" : "<w:rPr><w:b/></w:rPr>") +
              "</w:style>";
  }
  return styles;
}

TEST(HostileWord, EachIsReadInOnePassWithItsSoundResult) {
  const int n = 100000;
  const std::string as(n, 'a');
  // A thousand list items, each one level deeper than the one before, from level 0 to 999.
  std::string deepList;
  for (int i = 0; i < 1000; ++i)
    deepList += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(i) +
                "\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run(text("i")) + "</w:p>";
  // The expected list. Nine levels open with one item each, and the other 991 items follow as
  // siblings on the ninth: 9 + 991 makes the 1000 of deepList.
  std::string nineLevels;
  for (int i = 0; i < 9; ++i) nineLevels += "<ul><li><p>i</p>";
  nineLevels += repeated("</li><li><p>i</p>", 991);
  for (int i = 0; i < 9; ++i) nineLevels += "</li></ul>";
  // In the first case each field has passed its separate mark, so its text is visible even though
  // it is never closed. In the second the instructions never end and swallow what follows, the
  // next paragraph included. In the nested case both inner fields are open inside the outer one:
  // the one in the outer instructions vanishes with its own result, the one in the outer result
  // shows "C".
  struct Case {
    const char* name;
    std::string body;
    std::string styles;
    std::string html;
  } cases[] = {
      {"field starts never closed, each past its instructions into its result",
       "<w:p>" +
           repeated(run(kBegin + "<w:instrText>PAGE</w:instrText>" + kSeparate + text("a")), n) +
           "</w:p>",
       "", "<p>" + as + "</p>"},
      {"field starts never closed, their instructions never ending",
       "<w:p>" + run(text("kept")) + repeated(run(kBegin + text("instructions")), n) + "</w:p>" +
           "<w:p>" + run(text("after")) + "</w:p>",
       "", "<p>kept</p>"},
      {"a field inside another's instructions, then inside its result",
       "<w:p>" +
           run(text("A ") + kBegin + kBegin + text("inner instructions") + kSeparate +
               text("inner result") + kEnd + kSeparate + text("B ") + kBegin + text("x") +
               kSeparate + text("C") + kEnd + kEnd + text(" D")) +
           "</w:p>",
       "", "<p>A B C D</p>"},
      {"runs naming a chain of long style ids",
       "<w:p>" +
           repeated(run("<w:rPr><w:rStyle w:val=\"" + std::string(20000, 'S') + "0\"/></w:rPr>" +
                        text("a")),
                    2000) +
           "</w:p>",
       longStyleChain(), "<p><strong>" + std::string(2000, 'a') + "</strong></p>"},
      {"list levels far past Word's nine", deepList, "", nineLevels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedManuscript m = readManuscript(docx(c.body, c.styles), ManuscriptFormat::Docx);
    ASSERT_EQ(m.chapters.size(), 1u);
    ASSERT_EQ(m.chapters[0].scenes.size(), 1u);
    EXPECT_EQ(m.chapters[0].scenes[0].html, c.html);
  }
}

// ---- very many chapters and scenes, written to the store ----

class ManyChaptersTest : public testing::StoreTest {};

TEST_F(ManyChaptersTest, EveryChapterAndSceneIsStoredInOrderAndUnnamedChaptersAreNumbered) {
  // Every third heading is empty: the store names it by its place.
  const int chapters = 20000, scenes = 20000;
  std::string body;
  // Headings 0, 3, 6 and so on have no text, but the paragraph must still open a chapter.
  for (int i = 0; i < chapters; ++i)
    body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" +
            (i % 3 ? run(text("C" + std::to_string(i))) : "") + "</w:p>";
  // The scene headings follow after the last chapter heading, so all 20,000 scenes belong to that
  // one chapter.
  for (int i = 0; i < scenes; ++i)
    body += "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr>" +
            run(text("S" + std::to_string(i))) + "</w:p><w:p>" + run(text("w")) + "</w:p>";
  ImportedManuscript m = readManuscript(docx(body), ManuscriptFormat::Docx);
  ImportResult r = writeManuscript(ctx, m, std::nullopt, "many");
  EXPECT_EQ(r.chapters, chapters);
  EXPECT_EQ(r.scenes, scenes);

  std::vector<Chapter> stored = ctx.manuscript().getChapters(r.storyId);
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(chapters));
  for (int i = 0; i < chapters; ++i) {
    // ASSERT stops at the first wrong row instead of printing thousands of failures.
    ASSERT_EQ(stored[i].position, i);
    // The number is the chapter's place and not a count of the unnamed ones: index 0 gives
    // "Chapter 1" and index 3 gives "Chapter 4".
    ASSERT_EQ(stored[i].title,
              i % 3 ? "C" + std::to_string(i) : "Chapter " + std::to_string(i + 1));
  }
  std::vector<Scene> last = ctx.manuscript().getScenes(stored.back().id);
  ASSERT_EQ(last.size(), static_cast<std::size_t>(scenes));
  for (int i = 0; i < scenes; ++i) {
    ASSERT_EQ(last[i].position, i);
    ASSERT_EQ(last[i].title, "S" + std::to_string(i));
  }
  // Each scene holds the single word "w", so the chapter's total equals its number of scenes.
  EXPECT_EQ(stored.back().word_count, OptInt(scenes));
  // A chapter without scenes is stored with a count of zero, not with no count.
  EXPECT_EQ(stored.front().word_count, OptInt(0));

  // A chapter added later by the writer follows them, counted as before.
  Chapter added = ctx.manuscript().createChapter(r.storyId, std::nullopt, std::nullopt);
  // Positions start at 0 and numbers in titles at 1, so the new chapter is at 20000 and is named
  // "Chapter 20001".
  EXPECT_EQ(added.position, chapters);
  EXPECT_EQ(added.title, "Chapter " + std::to_string(chapters + 1));
}

}  // namespace
}  // namespace velnor
