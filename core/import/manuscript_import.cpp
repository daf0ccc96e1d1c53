/*
 * Turns a manuscript file into a story in the store, in two stages: reading fills an
 * ImportedManuscript in memory, and writing copies it into the database in one transaction.
 * importManuscript joins them: the file's path, type and size are checked, a reader is chosen by
 * format, and the result is refused if it holds no words. ManuscriptBuilder gathers chapters and
 * scenes; a scene stays open until a break, a new chapter or finish() stores it, so finish() has
 * to be the last call. The helpers for encoding, trimming, titles and archive limits deal with raw
 * input, and the closing functions word the summary for the user.
 */
#include "core/import/manuscript_import.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/numbers.h"
#include "core/import/builder.h"
#include "core/platform/files.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace import {

// Gives text that comes before any heading an untitled chapter to live in.
void ManuscriptBuilder::ensureChapter() {
  if (out_.chapters.empty()) chapter("");
}

void ManuscriptBuilder::chapter(std::string title) {
  // The open scene has to be stored before the new chapter is pushed, because sceneBreak() adds it
  // to the last chapter in the list.
  sceneBreak();
  ImportedChapter c;
  c.title = std::move(title);
  // The part goes to the first chapter started after part() and is then cleared, so a later
  // chapter has none unless part() is called again.
  c.part = pendingPart_;
  pendingPart_.reset();
  out_.chapters.push_back(std::move(c));
}

// Closes the scene in progress and opens a new one. The title alone is enough for sceneBreak() to
// keep that scene, even if no text follows.
void ManuscriptBuilder::sceneTitle(std::string title) {
  sceneBreak();
  scene().title = std::move(title);
}

void ManuscriptBuilder::part(std::string title) {
  // Naming the same part twice in a row reuses its entry. Only the last entry is compared, so
  // "One", "Two", "One" makes three parts, and pendingPart_ is the index of the newest.
  if (out_.parts.empty() || out_.parts.back() != title) out_.parts.push_back(std::move(title));
  pendingPart_ = out_.parts.size() - 1;
}

// Stores the open scene and leaves the builder with none. Without an open scene it does nothing,
// unless keepEmpty asks for a blank scene to be made and stored.
void ManuscriptBuilder::sceneBreak(bool keepEmpty) {
  if (!open_) {
    if (!keepEmpty) return;
    scene();
  }
  bool hasBody = !html_.empty();
  scene_.html = html_.finish();
  scene_.words = static_cast<int64_t>(countWords(scene_.html));
  // A scene with no body still counts if it has a title, a point of view, a location or a
  // timeline; otherwise it is dropped, so repeated breaks leave no blank scenes.
  bool keep = keepEmpty || hasBody || !scene_.title.empty() || scene_.pov || scene_.location ||
              scene_.timeline;
  // back() is valid here because scene() makes sure of a chapter before it sets open_.
  if (keep) out_.chapters.back().scenes.push_back(std::move(scene_));
  scene_ = ImportedScene();
  html_ = SceneHtml();
  open_ = false;
}

ImportedScene& ManuscriptBuilder::scene() {
  if (!open_) {
    // This comes before open_ is set: ensureChapter() may call chapter(), whose sceneBreak() would
    // otherwise close the very scene being opened.
    ensureChapter();
    open_ = true;
  }
  return scene_;
}

// Asking for the body opens a scene, and if need be a chapter, so callers can write text at once.
SceneHtml& ManuscriptBuilder::body() {
  scene();
  return html_;
}

void ManuscriptBuilder::finish() {
  sceneBreak();
}

// Strips spaces, tabs, line ends and no-break spaces (U+00A0, two bytes in UTF-8) from both ends.
// A no-break space, a space, "Hi" and a line feed make 6 bytes: begin moves to 3, end to 5, and
// "Hi" is left.
std::string trimmed(std::string_view text) {
  auto isSpace = [](std::string_view s, std::size_t at, bool fromEnd) -> std::size_t {
    // One white-space character at `at` (or ending there), as its byte length; 0 when none.
    if (!fromEnd) {
      if (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r'))
        return 1;
      if (at + 1 < s.size() && s.substr(at, 2) == "\xC2\xA0") return 2;
      return 0;
    }
    if (at >= 1 &&
        (s[at - 1] == ' ' || s[at - 1] == '\t' || s[at - 1] == '\n' || s[at - 1] == '\r'))
      return 1;
    if (at >= 2 && s.substr(at - 2, 2) == "\xC2\xA0") return 2;
    return 0;
  };
  std::size_t begin = 0, end = text.size();
  while (std::size_t n = isSpace(text, begin, false)) begin += n;
  while (end > begin) {
    std::size_t n = isSpace(text, end, true);
    if (!n) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

// Compares the text with its inner blanks removed, so "* * *" matches as "***", while "**" or "#
// One" does not.
bool isSceneBreakText(std::string_view text) {
  std::string squeezed;
  std::string t = trimmed(text);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ' || t[i] == '\t') continue;
    if (t.compare(i, 2, "\xC2\xA0") == 0) {
      // Together with the loop's own step this passes both bytes of the no-break space.
      ++i;
      continue;
    }
    squeezed += t[i];
  }
  return squeezed == "***" || squeezed == "#" || squeezed == "\u2042";
}

PackageReader::PackageReader(const ZipReader& zip, const RestoreLimits& limits,
                             const std::vector<std::string>& names)
    : zip_(zip), limits_(limits) {
  // Adds up the sizes the archive declares for the listed names, so that an oversized one is
  // refused before an entry is unpacked here. A name with no declared size counts as 0.
  uint64_t declared = 0;
  for (const std::string& name : names) declared += zip.declaredSize(name).value_or(0);
  if (declared > limits.totalBytes)
    throw Error::format("The archive's entries are larger than " + megabytes(limits.totalBytes) +
                        " together.");
}

std::optional<std::string> PackageReader::read(const std::string& name) const {
  std::unique_ptr<std::streambuf> buffer = zip_.stream(name, limits_.entryBytes);
  // An absent stream gives nullopt, which callers can tell from an entry that is present but
  // empty: that gives an empty string.
  if (!buffer) return std::nullopt;
  std::string out;
  char chunk[65536];
  for (;;) {
    std::streamsize n = buffer->sgetn(chunk, sizeof chunk);
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

// Replaces the message of an Error from ZipReader with the caller's own wording for the expected
// kind of file. Exceptions of other types pass through unchanged.
std::unique_ptr<ZipReader> openPackage(const std::string& bytes, const char* notThisKind) {
  try {
    return std::make_unique<ZipReader>(bytes);
  } catch (const Error&) {
    throw Error::format(notThisKind);
  }
}

void checkDepth(int depth, const RestoreLimits& limits) {
  // A depth equal to the limit is still accepted.
  if (depth > limits.depth)
    throw Error::format("This document is nested deeper than " + std::to_string(limits.depth) +
                        " levels.");
}

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F (0 where it has none: kept as Latin-1).
constexpr char32_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// decodeAt() reports the length of each character, which carries the loop to the next one. Empty
// text counts as valid.
bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 0;
    if (utf8::decodeAt(s, i, len) == utf8::kInvalid) return false;
    i += len;
  }
  return true;
}

// UTF-16 after its byte-order mark; a lone surrogate (or a last odd byte) becomes U+FFFD.
std::string fromUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size());
  // Reads two bytes, so the caller must make sure that i + 1 is within the text.
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    char32_t u = unit(i);
    // A high surrogate needs two more bytes after its own pair, hence i + 3.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < s.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins the pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        // The extra step of 2 passes the low half.
        utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the unit after it is decoded in its own right on the
    // next round.
    utf8::append(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  if (i < s.size()) utf8::append(out, 0xFFFD);
  return out;
}

}  // namespace

bool looksBinary(std::string_view text) {
  // Text never holds a NUL; a few stray controls are a damaged text, many are not text at all.
  std::size_t controls = 0;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u == 0) return true;
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++controls;
  }
  // Both tests must hold. Eight controls are tolerated at any length; nine count as binary in 899
  // bytes (900 > 899) but not in 900.
  return controls > 8 && controls * 100 > text.size();
}

std::string cleanedTitle(std::string_view title) {
  std::string t = replaceControls(title, "", "\t\n\r");
  // Line ends and tabs become spaces instead of vanishing, so a title on two lines keeps its words
  // apart.
  std::replace_if(
      t.begin(), t.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  t = trimmed(t);
  if (t.size() <= kMaxImportedTitleBytes) return t;
  // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) until the cut is at the start of a
  // character, so a character straddling the limit is dropped whole. t[cut] exists because t is
  // longer than the limit.
  std::size_t cut = kMaxImportedTitleBytes;
  while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
  // Trimmed again, since the cut may leave a space at the end.
  return trimmed(t.substr(0, cut));
}

// Tries byte-order marks first, then strict UTF-8, and last Windows-1252, which accepts any bytes.
// The flag is set only in that last case, and importMessage() reports it to the user.
std::string toUtf8(const std::string& bytes, bool& windows1252) {
  std::string_view s(bytes);
  windows1252 = false;
  if (s.substr(0, 2) == "\xFF\xFE") return fromUtf16(s.substr(2), false);
  if (s.substr(0, 2) == "\xFE\xFF") return fromUtf16(s.substr(2), true);
  // Removed first so that the mark does not end up as a character in the text.
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  if (isUtf8(s)) {
    windows1252 = false;
    return std::string(s);
  }
  windows1252 = true;
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (unsigned char c : s) {
    char32_t cp = c;
    // Byte 0x93 takes entry 0x13, U+201C. A byte whose entry is 0, such as 0x81, keeps its own
    // value, as do those from 0xA0 up.
    if (c >= 0x80 && c < 0xA0 && kCp1252[c - 0x80]) cp = kCp1252[c - 0x80];
    utf8::append(out, cp);
  }
  return out;
}

}  // namespace import

int64_t ImportedManuscript::sceneCount() const {
  int64_t n = 0;
  for (const ImportedChapter& c : chapters) n += static_cast<int64_t>(c.scenes.size());
  return n;
}

int64_t ImportedManuscript::words() const {
  int64_t n = 0;
  for (const ImportedChapter& c : chapters)
    for (const ImportedScene& s : c.scenes) n += s.words;
  return n;
}

RestoreLimits defaultImportLimits() {
  RestoreLimits limits;
  // 512 MiB for both limits, so a single entry may use up the whole allowance. The remaining
  // limits keep the defaults of RestoreLimits.
  limits.totalBytes = uint64_t{512} << 20;
  limits.entryBytes = uint64_t{512} << 20;
  return limits;
}

// Goes by the last extension alone, in any letter case, without looking at the contents:
// "Draft.DOCX" is Docx and "book.docx.txt" is Text.
std::optional<ManuscriptFormat> manuscriptFormatOfPath(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".docx") return ManuscriptFormat::Docx;
  if (ext == ".odt") return ManuscriptFormat::Odt;
  if (ext == ".md" || ext == ".markdown") return ManuscriptFormat::Markdown;
  if (ext == ".txt") return ManuscriptFormat::Text;
  return std::nullopt;
}

ImportedManuscript readManuscript(const std::string& bytes, ManuscriptFormat format,
                                  const RestoreLimits& limits) {
  if (bytes.empty()) throw Error::format("This document is empty.");
  ImportedManuscript out;
  switch (format) {
    case ManuscriptFormat::Docx:
      import::readDocx(bytes, limits, out);
      break;
    case ManuscriptFormat::Odt:
      import::readOdt(bytes, limits, out);
      break;
    case ManuscriptFormat::Markdown:
    case ManuscriptFormat::Text: {
      // Checked for binary data only after decoding: raw UTF-16 has a NUL byte in each ASCII
      // character and would be rejected.
      std::string text = import::toUtf8(bytes, out.windows1252);
      if (import::looksBinary(text))
        throw Error::format("This file is not text: it holds binary data.");
      if (format == ManuscriptFormat::Markdown)
        import::readMarkdown(std::move(text), limits, out);
      else
        import::readText(std::move(text), out);
      break;
    }
  }
  // A document without words is an error, but the message differs: one with headings, images or
  // other left-out items has "no text", while one with none of these is "empty".
  if (out.words() == 0) {
    const LeftOut& l = out.leftOut;
    bool nothing = out.chapters.empty() && out.parts.empty() && l.images == 0 && l.tables == 0 &&
                   l.comments == 0 && l.footnotes == 0;
    throw Error::format(nothing ? "This document is empty." : "This document has no text.");
  }
  return out;
}

ImportResult writeManuscript(StoreContext& store, const ImportedManuscript& manuscript,
                             const OptText& title, const std::string& fallbackTitle) {
  ImportResult result;
  // Titles and text come from outside: control characters other than tab and line feed are
  // left out of the text, and titles are one line of bounded length.
  using import::cleanedTitle;
  auto cleanText = [](const std::string& text) { return replaceControls(text, "", "\t\n"); };
  std::string own = cleanedTitle(manuscript.title);
  std::string given = title ? cleanedTitle(*title) : std::string();
  // The document's own title wins over the one passed in, and the fallback comes last. Each is
  // cleaned before the test, so a title of blanks counts as missing.
  result.title = !own.empty() ? own : !given.empty() ? given : cleanedTitle(fallbackTitle);
  result.leftOut = manuscript.leftOut;
  result.windows1252 = manuscript.windows1252;
  ManuscriptRepository& m = store.manuscript();
  StoryBibleRepository& bible = store.storyBible();
  store.database().transaction([&] {
    Story story = m.createStory(result.title);
    result.storyId = story.id;
    if (manuscript.synopsis)
      m.updateStory(story.id, Json{{"synopsis", cleanText(*manuscript.synopsis)}});
    // Kept in the order of manuscript.parts, because a chapter refers to its part by index into
    // that list; at() below throws if the index is out of range.
    std::vector<std::string> partIds;
    for (const std::string& p : manuscript.parts)
      partIds.push_back(m.createPart(story.id, cleanedTitle(p)).id);
    result.parts = static_cast<int64_t>(partIds.size());
    std::map<std::string, std::string> characters, locations;
    // Creates a character or location the first time its name appears and returns the same id
    // afterwards, so ten scenes told by "Ann" share one character. Separate maps let one name be
    // both a character and a location.
    auto bibleId = [&](std::map<std::string, std::string>& known, const std::string& name,
                       bool character) {
      auto it = known.find(name);
      if (it != known.end()) return it->second;
      Json fields{{"name", cleanedTitle(name)}};
      std::string id = character ? bible.createCharacter(story.id, fields).id
                                 : bible.createLocation(story.id, fields).id;
      known.emplace(name, id);
      return id;
    };
    // The story is new and filled in order, so each row's position is known: the store need
    // not read the rows before it for each one (a million chapters would take hours).
    int64_t chapterAt = 0;
    for (const ImportedChapter& c : manuscript.chapters) {
      OptText partId;
      if (c.part) partId = partIds.at(*c.part);
      std::string chapterTitle = cleanedTitle(c.title);
      // A chapter's count is the sum of its scenes', each bounded as the store's recount does.
      int64_t chapterWords = 0;
      for (const ImportedScene& s : c.scenes)
        chapterWords += std::clamp<int64_t>(s.words, 0, kMaxWordCount);
      // The chapter row goes in before its scenes, which need its id; that is why its word count
      // is summed beforehand. An untitled chapter is stored with no title, not an empty one.
      std::string chapterId = m.insertChapter(
          story.id, partId, chapterTitle.empty() ? OptText() : OptText(chapterTitle), chapterAt++,
          chapterWords);
      ++result.chapters;
      // Scene positions start again at 0 in each chapter, while chapter positions run through the
      // whole story.
      int64_t sceneAt = 0;
      for (const ImportedScene& s : c.scenes) {
        ManuscriptRepository::NewScene scene;
        scene.chapterId = chapterId;
        scene.storyId = story.id;
        scene.title = cleanedTitle(s.title);
        scene.position = sceneAt++;
        scene.content = cleanText(s.html);
        scene.wordCount = s.words;
        if (s.pov) scene.povCharacterId = bibleId(characters, *s.pov, true);
        if (s.location) scene.locationId = bibleId(locations, *s.location, false);
        if (s.timeline) scene.timelineDate = cleanedTitle(*s.timeline);
        m.insertScene(scene);
        ++result.scenes;
        result.words += s.words;
      }
    }
  });
  return result;
}

ImportedManuscript readManuscriptFile(const std::string& path, const RestoreLimits& limits) {
  std::optional<ManuscriptFormat> format = manuscriptFormatOfPath(path);
  if (!format)
    throw Error::invalidArgument(
        "Velnor imports Word (.docx), OpenDocument (.odt), Markdown (.md) and plain text (.txt) "
        "files.");
  // A pipe would block for ever and a device never end: only a regular file is read, and only
  // one of a size a manuscript can have.
  std::error_code ec;
  // status() follows symbolic links, so a link is judged by what it points to.
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status))
    throw Error::io("The file " + path + " cannot be read: it does not exist.");
  if (!std::filesystem::is_regular_file(status))
    throw Error::format(
        "This is not a file that can be imported: it is a folder, a device or a "
        "pipe.");
  uint64_t size = std::filesystem::file_size(path, ec);
  // Refuses a large file before it is loaded. If the size cannot be had, the check after reading
  // decides.
  if (!ec && size > limits.totalBytes)
    throw Error::format("This file is larger than " + megabytes(limits.totalBytes) +
                        ", more than any manuscript.");
  std::string bytes = readWholeFile(path);
  // Measured again on the bytes actually read, as the file may have grown since its size was
  // taken.
  if (bytes.size() > limits.totalBytes)
    throw Error::format("This file is larger than " + megabytes(limits.totalBytes) +
                        ", more than any manuscript.");
  return readManuscript(bytes, *format, limits);
}

// Drops only the last extension: "My.Novel.docx" gives "My.Novel".
std::string fallbackTitleOf(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

ImportResult importManuscript(StoreContext& store, const std::string& path, const OptText& title,
                              const RestoreLimits& limits) {
  // The file is read completely before writeManuscript() starts, so a document that fails to read
  // leaves the store untouched.
  return writeManuscript(store, readManuscriptFile(path, limits), title, fallbackTitleOf(path));
}

namespace {

std::string grouped(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: in 1234567 before the 2 and the
    // 5, giving "1,234,567". The test on i avoids a leading comma in "123". Expects n to be zero
    // or more, since a sign would be counted as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string counted(int64_t n, const char* one, const char* many) {
  return grouped(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Chapters, scenes and words are named even when zero; parts and left-out items appear only when
// there are some.
std::string importMessage(const ImportResult& r) {
  std::string out = "Imported 1 story: ";
  if (r.parts > 0) out += counted(r.parts, "part", "parts") + ", ";
  out += counted(r.chapters, "chapter", "chapters") + ", " + counted(r.scenes, "scene", "scenes") +
         ", " + counted(r.words, "word", "words") + ".";
  std::vector<std::string> left;
  if (r.leftOut.images) left.push_back(counted(r.leftOut.images, "image", "images"));
  if (r.leftOut.tables) left.push_back(counted(r.leftOut.tables, "table", "tables"));
  if (r.leftOut.comments) left.push_back(counted(r.leftOut.comments, "comment", "comments"));
  if (r.leftOut.footnotes) left.push_back(counted(r.leftOut.footnotes, "footnote", "footnotes"));
  if (!left.empty()) {
    out += " Left out ";
    for (std::size_t i = 0; i < left.size(); ++i) {
      // The last item is joined with "and", the others with commas: "2 images, 1 table and 3
      // footnotes".
      if (i > 0) out += i + 1 == left.size() ? " and " : ", ";
      out += left[i];
    }
    out += ".";
  }
  if (r.windows1252) out += " The text was not UTF-8 and was read as Windows-1252.";
  return out;
}

}  // namespace velnor
