#pragma once
// Cross-scene search: a phrase looked up in the titles and texts of the active story's scenes.
//
// A scene's text is searched as the writer sees it: marks and links vanish, every other tag
// (blocks, line breaks) is a space, character references are decoded, runs of white space are
// one space, the ends trimmed. Matching is literal and case-insensitive (both sides lower-cased
// as the page lower-cases). The excerpt around the first match reaches at most 60 characters to
// each side, counted as the page counts them (UTF-16 code units of the lower-cased text), and is
// cut between words: a cut inside a word moves inwards to a space, unless no space lies between
// it and the match (text written without spaces), when the cut never splits a character.
//
// The index keeps each scene's plain text and lower-cased text between queries and rebuilds a
// scene's only when its stored text changed, so a query costs one scan of the story's text.
//
// Not thread-safe: one thread at a time (the host's core worker), like the library it reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velnor {

class LibraryStore;

struct SceneSearchResult {
  std::string sceneId;
  std::string title;         // "Untitled Scene" when the scene has none
  std::string chapterTitle;  // empty when the chapter is not in memory
  std::string excerpt;       // empty when only the title matched
};

// The scene HTML as the search reads it.
std::string searchPlainText(std::string_view html);

// The excerpt around a match at `matchByte` (a byte offset into `lowered`, which must be
// toLowerFull(plain)) of a lower-cased query `queryUtf16Length` code units long.
std::string searchExcerpt(std::string_view plain, std::string_view lowered, std::size_t matchByte,
                          std::size_t queryUtf16Length);

class SceneSearchIndex {
 public:
  static constexpr std::size_t kMaxResults = 20;
  static constexpr std::size_t kContext = 60;
  static constexpr std::size_t kMinQueryLength = 2;

  // The library's scenes of its active story, in the library's order, that match; at most 20.
  // A query shorter than two characters or of white space only finds nothing.
  std::vector<SceneSearchResult> search(const LibraryStore& library, std::string_view query);

  // How many times a scene's plain text was built; tests check that only changes rebuild.
  std::size_t builds() const { return builds_; }

 private:
  struct Entry {
    std::string content;  // the stored text this entry was made from
    std::string plain;
    std::string lowered;
  };
  const Entry& entryFor(const std::string& sceneId, std::string_view content);

  std::unordered_map<std::string, Entry> entries_;
  std::size_t builds_ = 0;
};

}  // namespace velnor
