#include "core/search/scene_search.h"

#include <cctype>

#include "core/store/library_store.h"
#include "core/text/html_entities.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // …
constexpr const char* kUntitled = "Untitled Scene";

bool isBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    if (!utf8::isJsSpace(cp)) return false;
    i += len;
  }
  return true;
}

// Collapses every run of white space into one space and trims both ends.
std::string collapseSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    if (cp != utf8::kInvalid && utf8::isJsSpace(cp)) {
      // The space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish: "  a \n b " becomes "a b".
      pendingSpace = !out.empty();
    } else {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace

namespace {

// Marks and links sit inside a word ("har<em>bour</em>"): they vanish. Every other tag (blocks,
// line breaks, rules) separates what is around it, as the editor draws it.
bool isInlineTag(std::string_view tag) {
  std::size_t i = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
  std::size_t end = i;
  while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  std::string name;
  for (char c : tag.substr(i, end - i))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kInline[] = {"a",      "abbr",   "b",   "code",  "em",
                                        "i",      "mark",   "s",   "small", "span",
                                        "strike", "strong", "sub", "sup",   "u"};
  for (const char* known : kInline)
    if (name == known) return true;
  return false;
}

}  // namespace

std::string searchPlainText(std::string_view html) {
  // Tags first, then references, so an encoded "&lt;b&gt;" stays text.
  std::string untagged;
  untagged.reserve(html.size());
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      std::size_t close = html.find('>', i + 1);
      if (close != std::string_view::npos) {
        if (!isInlineTag(html.substr(i, close - i))) untagged += ' ';
        i = close + 1;
        continue;
      }
    }
    untagged += html[i++];
  }
  return collapseSpace(html::decodeText(untagged));
}

std::string searchExcerpt(std::string_view plain, std::string_view lowered, std::size_t matchByte,
                          std::size_t queryUtf16Length) {
  // The match's position in UTF-16 units of the lower-cased text.
  std::size_t p = utf16Length(lowered.substr(0, matchByte));
  std::size_t from = p > SceneSearchIndex::kContext ? p - SceneSearchIndex::kContext : 0;
  std::size_t to = p + queryUtf16Length + SceneSearchIndex::kContext;

  // Walk the plain text, each character counting as its lower-cased form does.
  std::size_t units = 0, startByte = 0, endByte = plain.size();
  std::size_t matchStart = plain.size(), matchEnd = plain.size();
  bool startFound = from == 0;
  for (std::size_t i = 0; i < plain.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(plain, i, len);
    std::size_t next = units + lowerCaseUtf16Length(cp);
    if (!startFound && next > from) {
      startByte = i;  // the character holding unit `from` is taken whole
      startFound = true;
    }
    if (matchStart == plain.size() && next > p) matchStart = i;
    if (matchEnd == plain.size() && units >= p + queryUtf16Length) matchEnd = i;
    if (units >= to) {
      endByte = i;
      break;
    }
    units = next;
    i += len;
  }

  // Cut between words: a cut inside a word moves to the nearest space towards the match. Text
  // without spaces near the cut (scripts written without them) keeps the cut by characters.
  if (startByte > 0 && plain[startByte - 1] != ' ') {
    std::size_t space = plain.find(' ', startByte);
    if (space != std::string_view::npos && space < matchStart) startByte = space;
  }
  if (endByte < plain.size() && plain[endByte] != ' ') {
    std::size_t space = plain.rfind(' ', endByte);
    if (space != std::string_view::npos && space >= matchEnd) endByte = space;
  }
  while (startByte > 0 && startByte < endByte && plain[startByte] == ' ') ++startByte;
  while (endByte < plain.size() && endByte > startByte && plain[endByte - 1] == ' ') --endByte;

  std::string out;
  if (startByte > 0) out += kEllipsis;
  out.append(plain.substr(startByte, endByte - startByte));
  if (endByte < plain.size()) out += kEllipsis;
  return out;
}

// Comparing the whole content catches any edit without a notice from the store. The reference
// points into the cache and must not outlive the pruning at the end of `search`.
const SceneSearchIndex::Entry& SceneSearchIndex::entryFor(const std::string& sceneId,
                                                          std::string_view content) {
  auto [it, inserted] = entries_.try_emplace(sceneId);
  Entry& entry = it->second;
  if (inserted || entry.content != content) {
    entry.content.assign(content);
    entry.plain = searchPlainText(content);
    entry.lowered = toLowerFull(entry.plain);
    ++builds_;
  }
  return entry;
}

std::vector<SceneSearchResult> SceneSearchIndex::search(const LibraryStore& library,
                                                        std::string_view query) {
  std::vector<SceneSearchResult> results;
  if (utf16Length(query) < kMinQueryLength || isBlank(query)) return results;
  const auto& storyId = library.activeStoryId();
  if (!storyId) return results;
  std::string needle = toLowerFull(query);
  // Measured on the lowered needle, not the query, because `searchExcerpt` counts lower-cased
  // units.
  std::size_t needleUnits = utf16Length(needle);

  for (const Scene& scene : library.scenes()) {
    if (scene.story_id != *storyId || scene.deleted_at) continue;
    const Entry& entry = entryFor(scene.id, scene.content.value_or(""));
    std::size_t at = entry.lowered.find(needle);
    bool inText = at != std::string::npos;
    // The title is lower-cased and searched only when the text has no match.
    if (!inText && toLowerFull(scene.title).find(needle) == std::string::npos) continue;

    SceneSearchResult result;
    result.sceneId = scene.id;
    result.title = scene.title.empty() ? kUntitled : scene.title;
    if (const Chapter* chapter = library.findChapter(scene.chapter_id))
      result.chapterTitle = chapter->title;
    if (inText) result.excerpt = searchExcerpt(entry.plain, entry.lowered, at, needleUnits);
    results.push_back(std::move(result));
    // Results keep the library's order without ranking, so this keeps the first matches, and later
    // scenes are not indexed by this search.
    if (results.size() == kMaxResults) break;
  }

  // Forget scenes no longer in memory once they outnumber the live ones.
  if (entries_.size() > 2 * library.scenes().size() + 16) {
    std::unordered_map<std::string, Entry> kept;
    for (const Scene& scene : library.scenes()) {
      auto it = entries_.find(scene.id);
      // Moving the entry keeps its prepared texts, so surviving scenes need no new build.
      if (it != entries_.end()) kept.emplace(scene.id, std::move(it->second));
    }
    entries_ = std::move(kept);
  }
  return results;
}

}  // namespace velnor
