/*
 * Checks a choice of chapters and copies the story content down to it. parseChapterNumbers turns
 * typed numbers into zero-based indexes, while selectChapters takes ids, so a caller that starts
 * from numbers has to map indexes to ids in between. Both throw on the first problem they meet
 * instead of skipping it, keep no state between calls and leave their input unchanged.
 */
#include "core/export/chapter_selection.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>

#include "core/base/error.h"

namespace velnor {
namespace {

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// A whole number of digits only ("+1", "1.0" and "" are not).
bool readNumber(const std::string& text, std::size_t& out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Digits alone can still overflow std::size_t; from_chars reports that as an error, so an
  // oversized number counts as unreadable.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

StoryContent selectChapters(const StoryContent& content,
                            const std::vector<std::string>& chapterIds) {
  if (chapterIds.empty()) throw Error::invalidArgument("No chapters chosen to export");
  std::unordered_set<std::string> wanted(chapterIds.begin(), chapterIds.end());
  std::unordered_set<std::string> live;
  // Ids are checked against the ordered list, not content.chapters, so a chapter that
  // orderedChapters leaves out is refused even when its record is present.
  for (const Chapter* c : orderedChapters(content.story, content.chapters, content.parts))
    live.insert(c->id);
  for (const std::string& id : chapterIds) {
    if (!live.count(id)) throw Error::invalidArgument("Chapter not found in this story: " + id);
  }

  StoryContent out;
  out.story = content.story;
  out.characters = content.characters;
  out.locations = content.locations;
  std::unordered_set<std::string> partsInUse;
  // Walking the content instead of chapterIds keeps the stored order and copies a chapter once
  // even when its id was given twice.
  for (const Chapter& c : content.chapters) {
    if (!wanted.count(c.id)) continue;
    out.chapters.push_back(c);
    if (c.part_id) partsInUse.insert(*c.part_id);
  }
  for (const Part& p : content.parts)
    if (partsInUse.count(p.id)) out.parts.push_back(p);
  for (const Scene& s : content.scenes)
    if (wanted.count(s.chapter_id)) out.scenes.push_back(s);
  return out;
}

std::vector<std::size_t> parseChapterNumbers(const std::string& text, std::size_t chapterCount) {
  auto malformed = [&] {
    return Error::invalidArgument(
        "Chapters must be numbers or ranges joined by commas, such as 1-3,5; not \"" + text + "\"");
  };
  auto inRange = [&](std::size_t n) {
    if (n < 1 || n > chapterCount) {
      throw Error::invalidArgument("There is no chapter " + std::to_string(n) + ": the story has " +
                                   std::to_string(chapterCount) +
                                   (chapterCount == 1 ? " chapter" : " chapters"));
    }
  };
  std::set<std::size_t> chosen;
  std::size_t at = 0;
  for (;;) {
    std::size_t comma = text.find(',', at);
    std::string piece =
        trimmed(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // Only the first dash splits: "1-3-5" gives "1" and "3-5", and the second fails readNumber. An
    // empty piece, as after the comma in "3,", fails too.
    std::size_t dash = piece.find('-');
    std::size_t first = 0, last = 0;
    if (dash == std::string::npos) {
      if (!readNumber(piece, first)) throw malformed();
      last = first;
    } else if (!readNumber(trimmed(piece.substr(0, dash)), first) ||
               !readNumber(trimmed(piece.substr(dash + 1)), last)) {
      throw malformed();
    }
    // Both ends are bounded before the loop below, so a huge range cannot fill the set and n - 1
    // cannot wrap below zero.
    inRange(first);
    inRange(last);
    if (last < first) {
      throw Error::invalidArgument("The range " + piece + " runs backwards; write " +
                                   std::to_string(last) + "-" + std::to_string(first));
    }
    // The set sorts and drops repeats: "2-3,1,3" leaves 0, 1, 2.
    for (std::size_t n = first; n <= last; ++n) chosen.insert(n - 1);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return {chosen.begin(), chosen.end()};
}

}  // namespace velnor
