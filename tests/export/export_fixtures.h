#pragma once
// Small builders for export tests: a story with parts, chapters and scenes, and helpers to
// compare output with the reference files under tests/data/export/ and to look inside archives.
//
// Set VELNOR_UPDATE_REFERENCES=1 to rewrite the reference files from the current output (then
// read the diff before committing it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/archive/zip_archive.h"
#include "core/base/clock.h"
#include "core/export/export.h"
#include "core/text/formatted_text.h"

namespace velnor::export_testing {

// Tests pass this time instead of the current one, so archives come out the same on each run. The
// DOS constants below must change with it, and the second should stay even, as DOS time counts in
// steps of two seconds.
inline const TimePoint kExportTime = parseIso("2026-03-05T14:07:42.000Z");

// Export options dated kExportTime, with the given author name and settings.
inline ExportOptions options(const std::string& author = {}, const ExportSettings& settings = {}) {
  ExportOptions o;
  o.settings = settings;
  o.authorName = author;
  o.stamp = kExportTime;
  return o;
}

// Collects records in one StoryContent, with the setters returning the builder so that calls
// chain. The order of calls matters: scene attaches to the last chapter, while details and
// deleteLastScene act on the last scene. Without such a record they would call back() on an empty
// vector, which is undefined. Ids aren't checked, so a test can refer to records that don't exist.
class StoryBuilder {
 public:
  explicit StoryBuilder(std::string title = "The Lighthouse") {
    c_.story.id = "story-1";
    c_.story.title = std::move(title);
    c_.story.created_at = c_.story.updated_at = "2026-01-01T00:00:00.000Z";
  }
  // The comma runs the assignment first and then yields the builder as the result.
  StoryBuilder& genre(std::string g) { return c_.story.genre = std::move(g), *this; }
  StoryBuilder& synopsis(std::string s) { return c_.story.synopsis = std::move(s), *this; }
  StoryBuilder& cover(std::string dataUrl) {
    return c_.story.cover_image = std::move(dataUrl), *this;
  }

  StoryBuilder& part(const std::string& id, const std::string& title, int64_t position,
                     bool deleted = false) {
    Part p;
    p.id = id;
    p.story_id = c_.story.id;
    p.title = title;
    p.position = position;
    // A deleted record stays in the list and just carries a timestamp, so leaving it out is up to
    // the export.
    if (deleted) p.deleted_at = "2026-01-02T00:00:00.000Z";
    c_.parts.push_back(p);
    return *this;
  }
  StoryBuilder& chapter(const std::string& id, const std::string& title, int64_t position,
                        std::optional<std::string> partId = std::nullopt, bool deleted = false) {
    Chapter ch;
    ch.id = id;
    ch.story_id = c_.story.id;
    ch.part_id = std::move(partId);
    ch.title = title;
    ch.position = position;
    if (deleted) ch.deleted_at = "2026-01-02T00:00:00.000Z";
    c_.chapters.push_back(ch);
    return *this;
  }
  // A scene in the last added chapter.
  StoryBuilder& scene(const std::string& id, const std::string& title, std::string content,
                      int64_t position = -1) {
    Scene s;
    s.id = id;
    s.chapter_id = c_.chapters.back().id;
    s.story_id = c_.story.id;
    s.title = title;
    s.content = std::move(content);
    // A negative position stands for the number of scenes the chapter has so far: the first scene
    // gets 0, the third 2. Explicit positions aren't looked at, so one scene placed at 1 and a
    // second left to the default would both end up at 1.
    s.position = position >= 0 ? position : nextScenePosition();
    c_.scenes.push_back(s);
    return *this;
  }
  // Details of the last added scene.
  StoryBuilder& details(std::optional<std::string> pov, std::optional<std::string> location,
                        std::optional<std::string> timeline) {
    // Sets all three details at once, so a value left absent replaces one given earlier.
    Scene& s = c_.scenes.back();
    s.pov_character_id = std::move(pov);
    s.location_id = std::move(location);
    s.timeline_date = std::move(timeline);
    return *this;
  }
  StoryBuilder& deleteLastScene() {
    c_.scenes.back().deleted_at = "2026-01-02T00:00:00.000Z";
    return *this;
  }
  StoryBuilder& character(const std::string& id, const std::string& name) {
    Character ch;
    ch.id = id;
    ch.story_id = c_.story.id;
    ch.name = name;
    c_.characters.push_back(ch);
    return *this;
  }
  StoryBuilder& location(const std::string& id, const std::string& name) {
    Location l;
    l.id = id;
    l.story_id = c_.story.id;
    l.name = name;
    c_.locations.push_back(l);
    return *this;
  }
  // Returns a reference into the builder. Callers that chain from a temporary builder must copy
  // the content in the same statement, as the tests do; a reference kept longer would dangle.
  const StoryContent& build() const { return c_; }
  StoryContent& content() { return c_; }

 private:
  int64_t nextScenePosition() const {
    int64_t n = 0;
    // Runs before the new scene is added, so it counts the earlier ones, deleted scenes included.
    for (const Scene& s : c_.scenes)
      if (s.chapter_id == c_.chapters.back().id) ++n;
    return n;
  }
  StoryContent c_;
};

// A story that uses every feature: parts (one deleted), unassigned chapters, scene details,
// escaping, line breaks, empty scenes.
inline StoryContent richStory() {
  // Parts and chapters are added out of position order, so an export that kept insertion order
  // would be noticed. Chapters outside parts go first: ch2 at 1, then ch1 at 5, followed by ch3
  // and ch4 in their parts. The chapter in pX has to disappear with its deleted part, and the POV
  // id "missing" matches no character. A change here can alter the reference files and the entry
  // lists in the tests.
  return StoryBuilder("Salt & \"Smoke\" <I>")
      .genre("Literary Fiction")
      .synopsis("A keeper's last winter.")
      .character("c1", "Mara")
      .location("l1", "The Lamp Room")
      .part("p2", "Second Part", 1)
      .part("p1", "First Part", 0)
      .part("pX", "Gone Part", 2, true)
      .chapter("ch3", "Storm", 0, "p1")
      .scene("s31", "Night", "<p>The wind rose.</p><p>She climbed<br>the stairs.</p>")
      .details("c1", "l1", "Day 3")
      .scene("s32", "", "<p>  Quiet &amp; cold.</p>")
      .details("missing", std::nullopt, std::nullopt)
      .chapter("ch1", "Arrival", 5)
      .scene("s11", "", "<p>She came by boat.</p>")
      .chapter("ch2", "It's Late", 1)
      .scene("s21", "Empty", "")
      .chapter("ch4", "Calm", 1, "p2")
      .chapter("chX", "Lost", 0, "pX")
      .scene("sX", "", "<p>Never exported.</p>")
      .build();
}

// A story holding every mark and block of the scene format, nested and at the edges of
// paragraphs: the fixture every formatted writer is compared and read back with.
inline StoryContent formattedStory() {
  return StoryBuilder("The Formatted Voyage")
      .genre("Adventure")
      .part("p1", "Departure", 0)
      .chapter("ch1", "Setting Sail", 0, "p1")
      .scene("s11", "Harbour",
             "<p>The <em>ship</em> was <strong>bold</strong> and <s>gone</s>.</p>"
             "<ol><li><p>first</p></li><li><p>second</p></li></ol>"
             "<blockquote><p>quoted</p></blockquote>"
             "<p><strong>Bold start</strong> middle <em>italic end</em></p>"
             "<p><strong><em><u><s>all four</s></u></em></strong> and <u>under</u></p>"
             "<p><em>across<br>the break</em></p>"
             "<p>an empty<em></em> italic run</p>")
      .scene("s12", "",
             "<h2>A heading</h2><ul><li><p>right after</p><ul><li><p>nested</p></li></ul></li>"
             "<li><p>bullet</p></li></ul>"
             "<ol start=\"3\"><li><p>third</p></li><li><p>fourth</p></li></ol><hr>"
             "<p style=\"text-align: center\">centred &amp; <em>done</em></p>")
      .chapter("ch2", "Open Water", 1, "p1")
      .scene("s21", "", "<p>Plain text, then <em>Argo</em>.</p><h3>Small heading</h3><p>End.</p>")
      .build();
}

// A scene's formatted reading as one string, for comparing what a writer wrote with what its
// reader read back: blank paragraphs left out, no alignment (not every format keeps it), and
// spaces or line breaks without their marks (no reader sees them).
inline std::string blocksOf(const std::string& html) {
  std::string out;
  for (const TextBlock& b : readFormattedText(html)) {
    if (b.blank() && b.kind != BlockKind::Rule) continue;
    out += "[" + std::to_string(static_cast<int>(b.kind)) + " h" + std::to_string(b.headingLevel) +
           " q" + std::to_string(b.quoteDepth) + " l" + std::to_string(b.listLevel);
    if (b.listLevel > 0)
      out += (b.listKind == ListKind::Numbered ? " n" : " b") + std::to_string(b.itemNumber);
    out += "]";
    int marks = -1;
    for (const TextRun& r : b.runs) {
      if (r.lineBreak) out += "\n";
      for (char ch : r.text) {
        if (ch != ' ' && r.marks != marks) out += "{" + std::to_string(marks = r.marks) + "}";
        out += ch;
      }
    }
  }
  return out;
}

// An archive entry's text; a missing entry fails the test and reads as empty.
inline std::string entry(const std::string& zip, const std::string& name) {
  std::optional<std::string> text = ZipReader(zip).read(name);
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

inline std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

inline std::string dataPath(const std::string& relative) {
  return std::string(VELNOR_TEST_DATA_DIR) + "/export/" + relative;
}

inline std::string readFile(const std::string& path) {
  // Binary mode keeps line ends as they are. A file that can't be opened gives an empty string and
  // no error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Compares `actual` with the named reference file (or rewrites it when asked to).
inline void expectMatchesReference(const std::string& actual, const std::string& relative) {
  std::string path = dataPath(relative);
  // Just a value starting with 1 turns on rewriting. The early return then skips the comparison,
  // so the check passes whatever the output is.
  if (const char* update = std::getenv("VELNOR_UPDATE_REFERENCES"); update && *update == '1') {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  // ASSERT leaves this helper but not the calling test, which goes on with its next file.
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing reference file " << relative;
  EXPECT_EQ(actual, readFile(path)) << "differs from reference file " << relative;
}

// The local file headers of a ZIP archive, read straight from its bytes.
struct RawZipEntry {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflate
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint16_t extraLength = 0;
  uint32_t compressedSize = 0;
  std::string data;  // as stored (compressed when deflated)
};

inline std::vector<RawZipEntry> rawZipEntries(const std::string& zip) {
  // ZIP numbers are little-endian. The casts to uint8_t keep bytes above 0x7F from being
  // sign-extended where char is signed, and at throws on a read past the end.
  auto u16 = [&](std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(zip.at(at)) |
                                 static_cast<uint8_t>(zip.at(at + 1)) << 8);
  };
  auto u32 = [&](std::size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  std::vector<RawZipEntry> out;
  std::size_t pos = 0;
  // Walks from header to header until the signature no longer matches, as happens at the central
  // directory. The local headers must hold the real sizes: with a zero there and the size stored
  // after the data, the walk would end early.
  while (pos + 30 <= zip.size() && u32(pos) == 0x04034b50) {
    RawZipEntry e;
    e.method = u16(pos + 8);
    e.dosTime = u16(pos + 10);
    e.dosDate = u16(pos + 12);
    e.compressedSize = u32(pos + 18);
    uint16_t nameLength = u16(pos + 26);
    e.extraLength = u16(pos + 28);
    e.name = zip.substr(pos + 30, nameLength);
    // For a mimetype entry at position 0 this gives 30 + 8 + 0 = 38, and its 20 bytes of data put
    // the next header at 58.
    std::size_t dataStart = pos + 30 + nameLength + e.extraLength;
    e.data = zip.substr(dataStart, e.compressedSize);
    out.push_back(e);
    pos = dataStart + e.compressedSize;
  }
  return out;
}

inline std::vector<std::string> names(const std::vector<RawZipEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// DOS fields of kExportTime (2026-03-05 14:07:42 UTC).
constexpr uint16_t kExportDosTime = (14 << 11) | (7 << 5) | (42 / 2);
// Years count from 1980 in the top seven bits, then come four bits of month and five of day: 46 *
// 512 + 3 * 32 + 5 = 23653.
constexpr uint16_t kExportDosDate = ((2026 - 1980) << 9) | (3 << 5) | 5;

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // The clock's tick count keeps apart folders made at different moments.
    path_ = std::filesystem::temp_directory_path() /
            ("velnor-export-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; returns its exit status and fills `output` with stdout and stderr.
inline int runTool(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  // The value from pclose is a wait status and not the exit code itself. A command ended by a
  // signal has no exit code and gives -1, as does a pipe that can't be opened.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveTool(const std::string& name) {
  std::string out;
  // The shell answers this itself and succeeds when the name can be resolved, so the tool isn't
  // started.
  return runTool("command -v " + name, out) == 0;
}

// Under CI every check with a real tool must run: a missing tool fails there, and is skipped
// only on a developer's machine.
inline bool inCi() {
  const char* ci = std::getenv("CI");
  // Just the exact text "true" counts. An unset variable or a value such as 1 is taken as a
  // developer's machine.
  return ci && std::string(ci) == "true";
}

}  // namespace velnor::export_testing

#define VELNOR_REQUIRE_TOOL(present, what)                                     \
  do {                                                                         \
    if (!(present)) {                                                          \
      if (::velnor::export_testing::inCi()) FAIL() << (what) << " is missing"; \
      GTEST_SKIP() << (what) << " is missing (installed by scripts/setup.sh)"; \
    }                                                                          \
  } while (false)

namespace velnor::export_testing {}  // namespace velnor::export_testing

#include <webp/encode.h>

#include "core/base/base64.h"
#include "core/export/images.h"

namespace velnor::export_testing {

inline images::Rgba checkerboard(int width, int height) {
  images::Rgba img;
  img.width = width;
  img.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels go in row by row with four bytes each, the last one for full opacity. The sum of
      // the coordinates picks the colour, so (0, 0) is 20, 90, 200 and its neighbour 230, 90, 40.
      // A 4 by 6 picture has 96 bytes.
      bool dark = (x + y) % 2 == 0;
      img.pixels.insert(img.pixels.end(), {static_cast<uint8_t>(dark ? 20 : 230), 90,
                                           static_cast<uint8_t>(dark ? 200 : 40), 255});
    }
  return img;
}

inline std::string pngDataUrl(int width = 4, int height = 6) {
  return "data:image/png;base64," + base64Encode(images::encodePng(checkerboard(width, height)));
}

inline std::string webpDataUrl(int width = 4, int height = 6) {
  images::Rgba img = checkerboard(width, height);
  uint8_t* out = nullptr;
  // The encoder allocates the output, so the bytes must be copied before WebPFree. The stride is
  // four bytes per pixel, 16 for the default width.
  std::size_t size = WebPEncodeLosslessRGBA(img.pixels.data(), width, height, width * 4, &out);
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return "data:image/webp;base64," + base64Encode(bytes);
}

}  // namespace velnor::export_testing
