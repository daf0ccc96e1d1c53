/*
 * Matches language tags against the shipped dictionaries and tests words for the personal
 * dictionary. spellingLanguagesFor first asks shippedDictionaryFor about the story's own language
 * and returns that single dictionary if there is one. Otherwise it collects the chosen languages,
 * and turns to the system's language and American English only when that leaves nothing. Results
 * are spelled as in `shipped`, whatever the case or separator of the tag asked for.
 */
#include "core/editor/spelling.h"

#include <algorithm>
#include <cctype>

namespace velnor {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The primary subtag, lower case; Norwegian's macro-language reads as Bokmål, which is what
// "no" means in practice.
std::string primaryOf(const std::string& tag) {
  // "de_AT" gives "de"; a bare "de" has no separator, so substr gets npos and takes it whole.
  std::string p = lower(tag.substr(0, tag.find_first_of("-_")));
  return p == "no" ? "nb" : p;
}

// The dictionary most writers of a bare primary language expect.
std::string usualRegionOf(const std::string& primary) {
  static const std::pair<const char*, const char*> kUsual[] = {
      {"en", "en-us"}, {"de", "de-de"}, {"fr", "fr-fr"}, {"es", "es-es"}, {"it", "it-it"},
      {"pt", "pt-pt"}, {"nl", "nl-nl"}, {"pl", "pl-pl"}, {"ru", "ru-ru"}, {"el", "el-gr"},
      {"sv", "sv-se"}, {"da", "da-dk"}, {"nb", "nb-no"}, {"nn", "nn-no"}, {"cs", "cs-cz"}};
  for (auto [p, tag] : kUsual) {
    if (primary == p) return tag;
  }
  return {};
}

const std::string* findTag(const std::vector<std::string>& shipped, const std::string& tag) {
  std::string want = lower(tag);
  std::replace(want.begin(), want.end(), '_', '-');
  for (const std::string& s : shipped) {
    // The pointer leads into `shipped`, so it holds only while that list is alive and unchanged.
    if (lower(s) == want) return &s;
  }
  return nullptr;
}

void addOnce(std::vector<std::string>& out, const std::string& tag) {
  if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
}

}  // namespace

std::string shippedDictionaryFor(const std::string& tag, const std::vector<std::string>& chosen,
                                 const std::vector<std::string>& shipped) {
  if (tag.empty()) return {};
  if (const std::string* exact = findTag(shipped, tag)) return *exact;
  const std::string primary = primaryOf(tag);
  for (const std::string& c : chosen) {
    // With "en-AU" asked for but not shipped, a chosen and shipped "en-GB" is returned here;
    // without such a choice the next step looks for "en-us".
    const std::string* s = findTag(shipped, c);
    if (s && primaryOf(*s) == primary) return *s;
  }
  if (std::string usual = usualRegionOf(primary); !usual.empty()) {
    if (const std::string* s = findTag(shipped, usual)) return *s;
  }
  for (const std::string& s : shipped) {
    if (primaryOf(s) == primary) return s;
  }
  return {};
}

std::vector<std::string> spellingLanguagesFor(const std::string& storyLanguage,
                                              const std::vector<std::string>& chosen,
                                              const std::vector<std::string>& shipped,
                                              const std::string& systemLanguage) {
  if (std::string own = shippedDictionaryFor(storyLanguage, chosen, shipped); !own.empty())
    return {own};
  std::vector<std::string> out;
  for (const std::string& c : chosen) {
    if (const std::string* s = findTag(shipped, c)) addOnce(out, *s);
  }
  if (!out.empty()) return out;
  if (const std::string* s = findTag(shipped, systemLanguage)) addOnce(out, *s);
  // addOnce matters here: a system language of "en-US" would otherwise put the same dictionary in
  // twice.
  if (const std::string* s = findTag(shipped, "en-US")) addOnce(out, *s);
  return out;
}

bool isDictionaryWord(const std::string& word) {
  if (word.empty() || word.size() > 64) return false;
  for (unsigned char c : word) {
    // The byte is unsigned so that the bytes of non-ASCII letters, 0x80 and up, are not taken for
    // negative numbers and refused as control characters.
    if (c <= 0x20 || c == 0x7f || c == '/') return false;
  }
  // U+00A0 and the other spaces of Unicode that writers meet pasted in from elsewhere.
  for (const char* space : {"\xc2\xa0", "\xe2\x80\x80", "\xe2\x80\x89", "\xe2\x80\xaf",
                            "\xe3\x80\x80", "\xe2\x80\x8b"}) {
    if (word.find(space) != std::string::npos) return false;
  }
  return true;
}

}  // namespace velnor
