#pragma once
// Where a word may be hyphenated, by the patterns of a language (libhyphen with the hyphen-*
// pattern files set-up installs). Dictionaries are loaded once per file and only read
// afterwards: safe on any thread. Internal to the exports.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

typedef struct _HyphenDict HyphenDict;

namespace velnor::book {

class Hyphenator {
 public:
  // The patterns for a language tag ("en-GB", "de", "pt_BR"): the region's file, else the
  // language's own, else any of that language's regions. Null when the tag is empty or no
  // patterns are installed for it. `folder` is where the pattern files are looked for.
  static const Hyphenator* forLanguage(const std::string& tag,
                                       const std::filesystem::path& folder = defaultFolder());
  static std::filesystem::path defaultFolder();

  // Byte offsets inside `word` (UTF-8, letters only) after which a hyphen may go, rising; at
  // least two characters before and three after each. Only plain breaks: a pattern that would
  // respell the word there is not used.
  std::vector<std::size_t> breaks(std::string_view word) const;

  explicit Hyphenator(HyphenDict* dict) : dict_(dict) {}

 private:
  HyphenDict* dict_;  // never freed: held for the life of the program
};

}  // namespace velnor::book
