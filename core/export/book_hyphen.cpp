/*
 * Finds where words may be hyphenated. Hyphenator::forLanguage turns a language tag into an
 * ordered list of pattern files and returns the first that loads, from a cache shared by its
 * callers. Hyphenator::breaks lower-cases a word, has libhyphen mark it character by character,
 * and maps the marks back to byte offsets in the word as given.
 */
#include "core/export/book_hyphen.h"

#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor::book {
namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Files to try, best first: "pt-BR" gives hyph_pt_BR.dic, hyph_pt.dic, then each hyph_pt_*.dic in
// the folder. A language part that is empty, longer than 8 letters or not plain a to z gives none.
std::vector<std::filesystem::path> candidates(const std::string& tag,
                                              const std::filesystem::path& folder) {
  std::string t = tag;
  for (char& c : t)
    if (c == '-') c = '_';
  std::size_t cut = t.find('_');
  std::string language = lower(t.substr(0, cut));
  std::string region;
  if (cut != std::string::npos) {
    std::string rest = t.substr(cut + 1);
    std::size_t next = rest.find('_');
    // "zh_Hant_TW" and "en_Latn_GB": the region is the last two-letter subtag.
    std::string last = rest.substr(rest.rfind('_') == std::string::npos ? 0 : rest.rfind('_') + 1);
    region = last.size() == 2 ? last : (next == std::string::npos ? rest : rest.substr(0, next));
    for (char& c : region)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<std::filesystem::path> out;
  if (language.empty() || language.size() > 8) return out;
  for (char c : language)
    if (c < 'a' || c > 'z') return out;
  if (!region.empty()) out.push_back(folder / ("hyph_" + language + "_" + region + ".dic"));
  out.push_back(folder / ("hyph_" + language + ".dic"));
  std::error_code ec;
  std::vector<std::filesystem::path> regions;
  // With the error code, a missing folder gives an empty listing instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind("hyph_" + language + "_", 0) == 0 && e.path().extension() == ".dic")
      regions.push_back(e.path());
  }
  // Directory order is unspecified; sorting makes the choice of a fallback region repeatable.
  std::sort(regions.begin(), regions.end());
  out.insert(out.end(), regions.begin(), regions.end());
  return out;
}

}  // namespace

std::filesystem::path Hyphenator::defaultFolder() {
  return "/usr/share/hyphen";
}

const Hyphenator* Hyphenator::forLanguage(const std::string& tag,
                                          const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<Hyphenator>> byFile;
  for (const std::filesystem::path& file : candidates(tag, folder)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::lock_guard lock(mutex);
    // Links to one file resolve to the same key, so its dictionary is loaded once.
    std::string key = std::filesystem::weakly_canonical(file, ec).string();
    auto it = byFile.find(key);
    if (it != byFile.end()) return it->second.get();
    HyphenDict* dict = hnj_hyphen_load(file.c_str());
    if (!dict) continue;
    return (byFile[key] = std::make_unique<Hyphenator>(dict)).get();
  }
  return nullptr;
}

std::vector<std::size_t> Hyphenator::breaks(std::string_view word) const {
  std::vector<std::size_t> out;
  // Character starts, to turn the library's character positions into byte offsets.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0, len = 0; i < word.size(); i += len) {
    utf8::decodeAt(word, i, len);
    starts.push_back(i);
  }
  // Two characters before a break and three after it need at least five.
  if (starts.size() < 5 || word.size() > 100) return out;
  std::string folded = toLowerFull(word);
  std::size_t chars = 0;
  for (std::size_t i = 0, len = 0; i < folded.size(); i += len, ++chars)
    utf8::decodeAt(folded, i, len);
  if (chars != starts.size()) return out;  // a letter that lower-cases into two: leave the word

  // libhyphen requires room for five bytes more than the word's length.
  std::vector<char> hyphens(folded.size() + 5, '0');
  char** rep = nullptr;
  int* pos = nullptr;
  int* cut = nullptr;
  int failed = hnj_hyphen_hyphenate3(dict_, folded.c_str(), static_cast<int>(folded.size()),
                                     hyphens.data(), nullptr, &rep, &pos, &cut, 2, 3, 2, 2);
  if (!failed) {
    // A hyphen after character `after`: two characters or more before it, three after.
    for (std::size_t after = 1; after + 4 <= starts.size(); ++after) {
      // The marks are digits, odd where a break is allowed; their character codes have the same
      // parity ('1' is 49).
      if (!(hyphens[after] & 1)) continue;
      if (rep && rep[after]) continue;
      // `after` counts characters from 0, so the break falls where the next one starts: 1 in
      // "hyphen" gives offset 2, "hy-phen".
      out.push_back(starts[after + 1]);
    }
  }
  // The library allocates these arrays and leaves them to the caller to free.
  if (rep) {
    for (std::size_t i = 0; i < folded.size(); ++i) std::free(rep[i]);
    std::free(rep);
  }
  std::free(pos);
  std::free(cut);
  return out;
}

}  // namespace velnor::book
