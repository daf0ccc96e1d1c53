// Archives and pictures made to break the program: each must end in a clear message with nothing
// written, or in a successful export, and never in a crash, a stall or exhausted memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

#include "core/archive/zip_archive.h"
#include "core/backup/backup.h"
#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/export/export.h"
#include "core/export/images.h"
#include "core/import/manuscript_import.h"
#include "core/store/manuscript_repository.h"
#include "tests/export/export_fixtures.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

using export_testing::kExportTime;
using export_testing::StoryBuilder;

// Builds the zip in memory with the fixed time kExportTime, adding entries in the order listed.
// The tests below start from these well-formed bytes and then falsify sizes or contents.
std::string archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipWriter zip(kExportTime);
  for (const auto& [name, text] : entries) zip.add(name, text);
  return zip.finish();
}

// Writes the lowest byte first, as zip headers store numbers: 100 becomes 64 00 00 00. The caller
// must leave four bytes at `at`, since nothing here checks the range.
void put32le(std::string& zip, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
}

// The archive with the uncompressed size of every entry, in its local and central headers,
// replaced by `size`: what a crafted archive may claim.
std::string withDeclaredSize(std::string zip, uint32_t size) {
  // Looks at every offset for a header signature instead of following the archive's own offsets,
  // so entry data that happened to hold the same four bytes would be altered too. A central header
  // is at least 46 bytes long and follows the local headers, so the bound skips no header and
  // keeps both writes inside the string.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    // The uncompressed size sits 22 bytes into a local header but 24 bytes into a central one.
    // Both copies get the same value, so the claim holds whichever one a reader consults.
    if (zip.compare(at, 4, "PK\3\4") == 0) put32le(zip, at + 22, size);
    if (zip.compare(at, 4, "PK\1\2") == 0) put32le(zip, at + 24, size);
  }
  return zip;
}

// nested(3) gives [[[]]]: balanced, valid JSON in which only the depth is unusual.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A JSON list of `n` zeros.
std::string zeros(int n) {
  // The first zero is written ahead of the loop so that each later one can bring its own comma. An
  // `n` below 1 therefore still gives [0].
  std::string out = "[0";
  for (int i = 1; i < n; ++i) out += ",0";
  return out + "]";
}

// `member` is raw JSON, pasted in unescaped, so it must be a complete "key": value pair. Passing
// "title" puts that key in the object twice.
std::string storyWith(const std::string& member) {
  return R"([{"id": "s1", "title": "T", )" + member + "}]";
}

TEST(HostileArchive, AnEntryReadWholeIsHeldToItsDeclaredSize) {
  // A Word document whose relationships declare 100 bytes and inflate to 8 MB: refused as it
  // inflates, by the archive and by the import that reads it.
  std::string zip = withDeclaredSize(archive({{"[Content_Types].xml", "<Types/>"},
                                              {"_rels/.rels", std::string(8 << 20, ' ')},
                                              {"word/document.xml", "<w:document/>"}}),
                                     100);
  try {
    ZipReader(zip).read("_rels/.rels");
    // Without this line a read that returned normally would let the test pass, because the message
    // is checked only in the handler.
    ADD_FAILURE() << "read past its declared size";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The archive entry \"_rels/.rels\" is larger than its declared size.");
  }
  // Only the error type is checked. The false size of 100 is also set on the other two entries,
  // which hold just 8 and 13 bytes, so more than one entry here contradicts its header.
  EXPECT_THROW(readManuscript(zip, ManuscriptFormat::Docx), Error);
}

class HostileRestoreTest : public testing::StoreTest {
 protected:
  // Turns the outcome into text, so that a table of cases can compare it with one expected
  // message. Only Error is caught: any other exception leaves the method and fails the test.
  std::string restoreError(const std::string& bytes, const RestoreLimits& limits) {
    try {
      restoreBackup(ctx.database(), clock.now(), bytes, limits);
    } catch (const Error& e) {
      return e.what();
    }
    // Matches no expected message, so a restore that wrongly succeeds shows up as a readable
    // mismatch.
    return "<restored>";
  }
  // Adds up the three tables in one query, so a single zero shows that no story, chapter or scene
  // was stored.
  int64_t rows() {
    return count(
        "SELECT (SELECT COUNT(*) FROM stories) + (SELECT COUNT(*) FROM chapters) + "
        "(SELECT COUNT(*) FROM scenes)");
  }
};

// The cases share one database and nothing is cleared between them. If one leaves rows behind, the
// later row checks fail as well, so the first failing trace is the one to look at.
TEST_F(HostileRestoreTest, EachHostileArchiveIsRefusedWithAClearMessageAndNothingWritten) {
  RestoreLimits small;
  small.totalBytes = 1 << 20;
  // Equal to the total limit on purpose. The two entries of the total-limit case carry 614,400
  // spaces each, so each passes this limit alone, but together they exceed 1,048,576 bytes.
  small.entryBytes = 1 << 20;
  small.stringBytes = 1 << 20;
  // Met by zeros(1500), whose text is only 3,001 bytes, so the count of values is what trips and
  // not one of the size limits.
  small.values = 1000;
  const std::string goodStory = R"([{"id": "s1", "title": "Kept?"}])";
  const std::string chapter =
      R"([{"id": "c1", "story_id": "s1", "title": "C", "position": 0, "word_count": 0}])";
  // The scene refers to c1 and s1, so cases that use it also supply `goodStory` and `chapter`,
  // leaving the added member as the only fault. Of the two large word counts, 18446744073709551615
  // does not fit a signed 64-bit integer while 5000000000 does, so the second needs a bound
  // tighter than the type.
  auto sceneWith = [](const std::string& member) {
    return R"([{"id": "x1", "chapter_id": "c1", "story_id": "s1", "title": "", "position": 0, )" +
           member + "}]";
  };
  // `message` is the whole text expected, compared exactly, so rewording an error means changing
  // it here too. Cases with {} for `limits` run under the defaults: a declared 1u << 31 bytes is
  // 2048 MB, twice the 1024 MB named in the message.
  struct Case {
    const char* name;
    std::string bytes;
    RestoreLimits limits;
    std::string message;
  } cases[] = {
      {"tags nested 100,000 deep",
       archive({{"stories.json", storyWith("\"tags\": " + nested(100000))}}),
       {},
       "The archive entry \"stories.json\" is nested deeper than 64 levels."},
      {"a title nested 100,000 deep",
       archive({{"stories.json", storyWith("\"title\": " + nested(100000))}}),
       {},
       "The archive entry \"stories.json\" is nested deeper than 64 levels."},
      {"39 KB of unclosed [",
       archive({{"stories.json", std::string(39 * 1024, '[')}}),
       {},
       "The archive entry \"stories.json\" is nested deeper than 64 levels."},
      {"an entry declaring 2 GiB",
       withDeclaredSize(archive({{"stories.json", goodStory}}), 1u << 31),
       {},
       "The archive entry \"stories.json\" is larger than 1024 MB."},
      {"an entry declaring less than it holds",
       withDeclaredSize(archive({{"stories.json", goodStory + std::string(5000, ' ')}}), 40),
       {},
       "The archive entry \"stories.json\" is larger than its declared size."},
      {"an entry declaring more than it holds",
       withDeclaredSize(archive({{"stories.json", goodStory}}), 5000),
       {},
       "The archive entry \"stories.json\" is damaged: it is shorter than its declared size."},
      {"an entry past the entry limit",
       archive({{"stories.json", goodStory + std::string(2 << 20, ' ')}}),
       [] {
         RestoreLimits l;
         // Only this limit is lowered. The entry holds a little over 2 MB, so it passes the
         // default total and must be stopped by the limit for one entry.
         l.entryBytes = 1 << 20;
         return l;
       }(),
       "The archive entry \"stories.json\" is larger than 1 MB."},
      {"entries past the total limit together",
       archive({{"stories.json", goodStory + std::string(600 << 10, ' ')},
                {"scenes.json", "[]" + std::string(600 << 10, ' ')}}),
       small, "The archive's entries are larger than 1 MB together."},
      {"a title past the text limit",
       archive(
           {{"stories.json", storyWith("\"synopsis\": \"" + std::string(1100 << 10, 'a') + "\"")}}),
       [] {
         RestoreLimits l;
         // The synopsis is 1,126,400 bytes against a limit of 1,048,576. The entry limit keeps its
         // default, so the refusal has to come from the length of the text itself.
         l.stringBytes = 1 << 20;
         return l;
       }(),
       "The archive entry \"stories.json\" holds a text larger than 1 MB."},
      {"more values than the limit",
       archive({{"stories.json", goodStory}, {"scenes.json", zeros(1500)}}), small,
       "The archive entry \"scenes.json\" holds more than 1000 values."},
      {"a word count of 2^64 - 1",
       archive({{"stories.json", goodStory},
                {"chapters.json", chapter},
                {"scenes.json", sceneWith("\"word_count\": 18446744073709551615")}}),
       {},
       "The scene \"x1\" in \"scenes.json\" holds a number out of range in \"word_count\"."},
      {"a word count above any scene's",
       archive({{"stories.json", goodStory},
                {"chapters.json", chapter},
                {"scenes.json", sceneWith("\"word_count\": 5000000000")}}),
       {},
       "The scene \"x1\" in \"scenes.json\" holds a number out of range in \"word_count\"."},
      {"a negative word count",
       archive({{"stories.json", goodStory},
                {"chapters.json",
                 R"([{"id": "c1", "story_id": "s1", "title": "C", "word_count": -3}])"}}),
       {},
       "The chapter \"c1\" in \"chapters.json\" holds a number out of range in \"word_count\"."},
      {"a target of 1e300 words",
       archive({{"stories.json", storyWith("\"target_words\": 1e300")}}),
       {},
       "The story \"s1\" in \"stories.json\" holds a number out of range in \"target_words\"."},
      {"a position of -2^63 - 1 written as a float",
       archive({{"stories.json", goodStory},
                {"chapters.json",
                 R"([{"id": "c1", "story_id": "s1", "title": "C", "position": -1e19}])"}}),
       {},
       "The chapter \"c1\" in \"chapters.json\" holds a number out of range in \"position\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one failing case does not hide the results of those after it.
    EXPECT_EQ(restoreError(c.bytes, c.limits), c.message);
    EXPECT_EQ(rows(), 0);
  }
}

TEST_F(HostileRestoreTest, ALibraryWithA50MbCoverBacksUpAndRestores) {
  // The picture's bytes need not be varied to be large; only their size matters here.
  std::string picture = "\x89PNG\r\n\x1a\n" + std::string(50 << 20, '\x11');
  // Base64 turns each 3 bytes into 4 characters, so 50 MB of picture becomes a single text of
  // about 70 million characters. The restore below passes no limits, so the defaults must admit a
  // value this long.
  std::string cover = "data:image/png;base64," + base64Encode(picture);
  ctx.manuscript().createStory("Big cover");
  std::string id = scalar("SELECT id FROM stories");
  ctx.manuscript().updateStory(id, Json{{"cover_image", cover}});
  std::string bytes = buildBackup(readLibrary(ctx), clock.now());

  // A second database in its own directory, so the cover read at the end can only have come from
  // the backup. The directory is declared before the database and is therefore destroyed after it.
  testing::TempDir other;
  FakeClock otherClock(clock.now());
  Database db(other.path() / "velnor.db", otherClock);
  RestoreCounts counts = restoreBackup(db, otherClock.now(), bytes);
  EXPECT_EQ(counts.stories, 1);
  auto q = db.query("SELECT cover_image FROM stories WHERE id = ?1");
  q.bind(1, id);
  ASSERT_TRUE(q.step());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, of some 70 million
  // characters each, on failure.
  EXPECT_TRUE(q.getText(0) == cover);
}

TEST_F(HostileRestoreTest, ARecordWithManyKeysAndAWholeNumberEdgeStillRestore) {
  // The target is 2^63 - 1, the largest signed 64-bit integer. A passage through a double would
  // round it to 2^63, so the exact digits checked below show that it stayed an integer throughout.
  Json story = Json{{"id", "s1"}, {"title", "Keys"}, {"target_words", 9223372036854775807ll}};
  for (int i = 0; i < 20000; ++i) story["extra" + std::to_string(i)] = i;
  RestoreCounts c = restoreBackup(ctx.database(), clock.now(),
                                  archive({{"stories.json", Json::array({story}).dump()}}));
  EXPECT_EQ(c.stories, 1);
  EXPECT_EQ(scalar("SELECT target_words FROM stories"), "9223372036854775807");
}

// ---- pictures ----

uint32_t crc32(const std::string& data) {
  // The CRC-32 that PNG uses, worked out bit by bit, lowest bit first. The register starts as all
  // ones and is inverted at the end, so empty input gives 0.
  uint32_t c = 0xFFFFFFFFu;
  // Reading each byte as unsigned matters: a signed char of 0x80 or above would be sign-extended
  // and would disturb the upper 24 bits of the register.
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG stores numbers highest byte first, the reverse of put32le: 600 becomes 00 00 02 58. The list
// form keeps the zero bytes, which a C string would end at.
std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length.
std::string pngChunk(const std::string& type, const std::string& data) {
  return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

std::string ihdr(uint32_t width, uint32_t height, char colourType) {
  // The braces make a string of five bytes: 8 bits per channel, the colour type, and zeros for
  // compression, filter and interlace. With the two sizes that is 13 bytes of data and 25 for the
  // whole chunk. Its checksum is correct, so a decoder gets as far as the values it claims.
  return pngChunk("IHDR", be32(width) + be32(height) + std::string{8, colourType, 0, 0, 0});
}

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// A good 4 × 6 PNG with its header replaced.
std::string pngWithHeader(const std::string& header) {
  std::string good = images::encodePng(export_testing::checkerboard(4, 6));
  // Skips the 8-byte signature and the 25-byte IHDR chunk. The chunks after them keep their own
  // valid checksums, so only the new header disagrees with the image data.
  return kPngSignature + header + good.substr(8 + 25);
}

// `mime` is just the part after "image/", such as "png".
std::string dataUrl(const std::string& mime, const std::string& bytes) {
  return "data:image/" + mime + ";base64," + base64Encode(bytes);
}

// A lossless WebP of 28 bytes claiming 16384 × 16384.
std::string hugeWebp() {
  // The sizes agree with the content: 0x14 is the 20 bytes after the first 8, and the VP8L chunk
  // holds 8. Width and height are stored less one in 14 bits each, so 28 set bits mean 16383 + 1
  // both ways. The explicit lengths are needed because a plain literal would end at its first zero
  // byte.
  return "RIFF" + std::string("\x14\0\0\0", 4) + "WEBPVP8L" + std::string("\x08\0\0\0", 4) +
         "\x2f" + std::string("\xff\xff\xff\x0f", 4) + std::string(3, '\0');
}

// `cover` is a complete data URL, ready for StoryBuilder. Cases that give no third value require
// the picture to be absent from the PDF.
struct PictureCase {
  const char* name;
  std::string cover;
  bool leftOut = true;  // false: what can be read of it may be drawn
};

std::vector<PictureCase> hostilePictures() {
  std::string good = images::encodePng(export_testing::checkerboard(4, 6));
  std::string badCrc = good;
  // IHDR starts at 8, and its checksum comes after 4 bytes of length, 4 of type and 13 of data,
  // hence 21. One flipped bit spoils the checksum and leaves the sizes believable.
  badCrc[8 + 21] ^= 0x01;  // IHDR's checksum
  std::string jpeg = export_testing::readFile(export_testing::dataPath("cover.jpg"));
  // A JPEG whose frame header claims 60000 × 60000 and then ends.
  std::string bigJpeg = std::string("\xff\xd8\xff\xc0\x00\x11\x08\xea\x60\xea\x60\x03", 12) +
                        std::string(15, '\x01') + "\xff\xd9";
  // The cuts are chosen by offset: 20 bytes end just after the width in IHDR, and dropping the
  // last 30 removes the 12-byte IEND and 18 bytes before it. In the large JPEG both sizes are the
  // bytes EA 60, which is 60000.
  return {
      {"a PNG with a bad IHDR checksum", dataUrl("png", badCrc)},
      {"a PNG with too little image data", dataUrl("png", pngWithHeader(ihdr(4, 600, 6))), false},
      {"a PNG whose header is cut short", dataUrl("png", good.substr(0, 20))},
      {"a PNG cut in its image data", dataUrl("png", good.substr(0, good.size() - 30)), false},
      {"a palette PNG without its palette", dataUrl("png", pngWithHeader(ihdr(4, 6, 3)))},
      {"a PNG claiming 20000 × 20000",
       dataUrl("png", kPngSignature + ihdr(20000, 20000, 6) + pngChunk("IEND", ""))},
      {"a WebP claiming 16384 × 16384 in 28 bytes", dataUrl("webp", hugeWebp())},
      {"a JPEG cut after its first bytes", dataUrl("jpeg", jpeg.substr(0, 40))},
      {"a JPEG claiming 60000 × 60000", dataUrl("jpeg", bigJpeg)},
  };
}

int pageCount(const std::string& pdf) {
  // The [^s] keeps out "/Type /Pages", the node that groups pages, which would otherwise add to
  // the count. The match relies on page dictionaries standing uncompressed in the file.
  std::regex page("/Type /Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST(HostilePictures, ACoverThatCannotBeDrawnLeavesABlankPdfPageAndTheExportSucceeds) {
  for (const PictureCase& c : hostilePictures()) {
    SCOPED_TRACE(c.name);
    StoryContent story = StoryBuilder("T").cover(c.cover).build();
    std::string pdf = buildPdf(story, ExportSettings{});
    // The count is the same for all cases, drawn or not, so a cover that fails must not take its
    // page with it.
    EXPECT_EQ(pageCount(pdf), 2);
    // Embedded pictures are marked /Subtype /Image in a PDF. The two cases with damaged image data
    // skip this check, since a partial picture is allowed there.
    if (c.leftOut) EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
  }
}

TEST(HostilePictures, EveryOtherFormatStillExports) {
  for (const PictureCase& c : hostilePictures()) {
    SCOPED_TRACE(c.name);
    StoryContent story = StoryBuilder("T")
                             .cover(c.cover)
                             .chapter("c1", "One", 0)
                             .scene("x", "", "<p>Hi</p>")
                             .build();
    std::vector<std::string> epub = export_testing::names(
        export_testing::rawZipEntries(buildEpub(story, export_testing::options())));
    // The package document lists the book's contents, so finding it shows more than a non-empty
    // archive would. Whether the cover was kept is not asserted here.
    EXPECT_NE(std::find(epub.begin(), epub.end(), "OEBPS/content.opf"), epub.end());
    EXPECT_FALSE(buildDocx(story, ExportSettings{}, "A", kExportTime).empty());
  }
}

TEST(HostilePictures, HeadersAreMeasuredWithoutDecoding) {
  std::string png = images::encodePng(export_testing::checkerboard(4, 6));
  std::vector<uint8_t> bytes(png.begin(), png.end());
  auto d = images::dimensions(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, 4u);
  EXPECT_EQ(d->height, 6u);
  std::string jpeg = export_testing::readFile(export_testing::dataPath("cover.jpg"));
  EXPECT_TRUE(images::dimensions(std::vector<uint8_t>(jpeg.begin(), jpeg.end())));
  // Just 33 bytes, a signature and a header with no image data, so the width reported below can
  // only come from the header.
  std::string huge = kPngSignature + ihdr(20000, 20000, 6);
  std::vector<uint8_t> hugeBytes(huge.begin(), huge.end());
  EXPECT_EQ(images::dimensions(hugeBytes)->width, 20000u);
  // At 4 bytes a pixel this picture would need 1.6 GB, so it must be refused on its claimed size.
  EXPECT_FALSE(images::decodable(hugeBytes));
  EXPECT_FALSE(images::decodePng(hugeBytes));
}

// Searching all entry names for "cover" rules out a leftover cover page as well as the image. The
// file is tiny, but decoded at 4 bytes a pixel it would take 1 GiB.
TEST(HostilePictures, AHugeWebpCoverIsLeftOutOfTheBook) {
  StoryContent story = StoryBuilder("T").cover(dataUrl("webp", hugeWebp())).build();
  for (const std::string& name : export_testing::names(
           export_testing::rawZipEntries(buildEpub(story, export_testing::options()))))
    EXPECT_EQ(name.find("cover"), std::string::npos) << name;
}

// ---- text ----

TEST(HostileText, ControlCharactersXmlForbidsAreLeftOutOfEveryXmlPart) {
  // The literal is split because a hex escape takes in every hex digit after it: "\xBFB" would be
  // read as one oversized escape. The last two groups are U+FFFE and U+FFFF in UTF-8. In the
  // paragraph the text must end as "A B": the form feed gives the space and the other characters
  // vanish.
  const std::string bad =
      "A\x01\x0B\x0C\x1F\xEF\xBF\xBE\xEF\xBF\xBF"
      "B";
  StoryContent story = StoryBuilder("Title" + bad)
                           .genre("Genre" + bad)
                           .chapter("c1", "Chapter" + bad, 0)
                           .scene("x", "Scene" + bad, "<p>Text" + bad + "\tafter tab</p>")
                           .build();
  // Names are searched for the extension anywhere, not just at the end, so a name such as
  // document.xml.rels is checked too. Other entries, such as pictures, may hold any bytes and are
  // skipped.
  auto check = [&](const std::string& zip, const char* format) {
    for (const auto& entry : export_testing::rawZipEntries(zip)) {
      if (entry.name.find(".xml") == std::string::npos &&
          entry.name.find(".xhtml") == std::string::npos &&
          entry.name.find(".opf") == std::string::npos &&
          entry.name.find(".ncx") == std::string::npos)
        continue;
      std::string text = *ZipReader(zip).read(entry.name);
      SCOPED_TRACE(std::string(format) + " " + entry.name);
      for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would wrongly count as
        // below 0x20.
        unsigned char u = static_cast<unsigned char>(c);
        EXPECT_FALSE(u < 0x20 && u != '\t' && u != '\n' && u != '\r') << int(u);
      }
      EXPECT_EQ(text.find("\xEF\xBF\xBE"), std::string::npos);
      EXPECT_EQ(text.find("\xEF\xBF\xBF"), std::string::npos);
    }
  };
  ExportSettings settings;
  check(buildDocx(story, settings, "A", kExportTime), "docx");
  check(buildManuscript(story, export_testing::options("A")), "manuscript");
  check(buildEpub(story, export_testing::options()), "epub");
  // The form feed is white space to the editor, so the book reads it as a space.
  EXPECT_NE(ZipReader(buildEpub(story, export_testing::options()))
                .read("OEBPS/chapter1.xhtml")
                ->find("<p>TextA B after tab</p>"),
            std::string::npos);
}

TEST(HostileText, DeeplyNestedQuotesAndListsMakeAWellNestedBookQuickly) {
  // Each block at a new depth: a writer that walked every open container per block would take
  // hours here.
  constexpr int kDepth = 100000;
  std::string html;
  // Even steps open a list with an item, odd steps a quote, and nothing is ever closed. The writer
  // therefore has to supply all the end tags for 50,000 lists and 50,000 quotes.
  for (int i = 0; i < kDepth; ++i) html += i % 2 ? "<blockquote><p>q</p>" : "<ul><li><p>i</p>";
  StoryContent story = StoryBuilder("T").chapter("c1", "One", 0).scene("x", "", html).build();
  std::string chapter =
      *ZipReader(buildEpub(story, export_testing::options())).read("OEBPS/chapter1.xhtml");
  // Matches the literal tag, so one written with attributes would not be counted.
  auto count = [&](const std::string& tag) {
    std::size_t n = 0;
    for (std::size_t at = chapter.find(tag); at != std::string::npos;
         at = chapter.find(tag, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("<blockquote>"), kDepth / 2u);
  EXPECT_EQ(count("</blockquote>"), kDepth / 2u);
  EXPECT_EQ(count("<ul>"), kDepth / 2u);
  EXPECT_EQ(count("</ul>"), kDepth / 2u);
  EXPECT_EQ(count("<li>"), count("</li>"));
}

TEST(HostileText, TagStrippingKeepsTextFullOfUnclosedAngleBrackets) {
  // No '>' ever follows, so the text must come back whole. Searching anew from each '<' to the end
  // would take about 45 billion steps for this length.
  std::string lt(300000, '<');
  EXPECT_EQ(htmlToPlainText(lt), lt);
  // A tag runs from the first '<' to the next '>', so "<<a>" goes as one piece, while "<c" is
  // never closed and stays. The last check below shows that an empty "<>" counts as text.
  EXPECT_EQ(htmlToPlainText("<<a>b<c"), "b<c");
  EXPECT_EQ(htmlToPlainText("a<b>c<d>e<"), "ace<");
  EXPECT_EQ(htmlToPlainText("x<>y<z"), "x<>y<z");
}

}  // namespace
}  // namespace velnor
