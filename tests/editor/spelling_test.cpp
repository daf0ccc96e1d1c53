/*
 * Checks how the dictionaries for a story are chosen and which words a personal dictionary may
 * hold. Each row of a table goes through spellingLanguagesFor with the same shipped list: the
 * story's language is tried first, then the chosen ones, then the system's language with American
 * English. The remaining tests cover an empty shipped list and the word rule of isDictionaryWord.
 */
#include "core/editor/spelling.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

// A bare "en", "pt" or "no" has several candidates here, so those cases depend on the rule that
// picks one; de-AT, ja and xx-YY are absent and lead to the fallbacks.
const std::vector<std::string> kShipped = {"cs-CZ", "de-DE", "en-AU", "en-GB", "en-US",
                                           "fr-FR", "nb-NO", "nn-NO", "pt-BR", "pt-PT"};

struct LanguageCase {
  const char* name;
  std::string story;
  std::vector<std::string> chosen;
  std::string system;
  std::vector<std::string> expected;
};

TEST(SpellingLanguages, AStorysLanguageWinsOverTheSettingWhenItsDictionaryIsShipped) {
  const std::vector<LanguageCase> cases = {
      {"story language shipped as given", "de-DE", {"en-GB"}, "en-US", {"de-DE"}},
      {"case and underscore do not matter", "en_gb", {"de-DE"}, "", {"en-GB"}},
      {"a bare language takes the chosen one of that language",
       "en",
       {"de-DE", "en-AU"},
       "",
       {"en-AU"}},
      {"a bare language takes its usual dictionary", "pt", {}, "", {"pt-PT"}},
      {"an unshipped region takes the usual one", "de-AT", {"en-GB"}, "", {"de-DE"}},
      {"Norwegian means Bokmål", "no", {}, "", {"nb-NO"}},
      {"Nynorsk stays Nynorsk", "nn", {}, "", {"nn-NO"}},
      {"empty story language uses the setting in order",
       "",
       {"fr-FR", "en-GB"},
       "",
       {"fr-FR", "en-GB"}},
      {"a story language with no dictionary falls back to the setting",
       "ja",
       {"en-GB"},
       "",
       {"en-GB"}},
      {"unshipped chosen languages are skipped", "", {"xx-YY", "cs-CZ", "cs-CZ"}, "", {"cs-CZ"}},
      {"nothing chosen: the system's language and American English",
       "",
       {},
       "en-GB",
       {"en-GB", "en-US"}},
      {"nothing chosen and an unshipped system language", "ja", {}, "ja-JP", {"en-US"}},
      {"nothing usable chosen falls back too", "", {"xx-YY"}, "de-DE", {"de-DE", "en-US"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spellingLanguagesFor(c.story, c.chosen, kShipped, c.system), c.expected) << c.name;
  }
}

TEST(SpellingLanguages, WithNothingShippedNothingIsChecked) {
  // The story, the setting and the system each name a language, yet an empty shipped list leaves
  // nothing to return.
  EXPECT_TRUE(spellingLanguagesFor("en-GB", {"en-GB"}, {}, "en-US").empty());
  EXPECT_EQ(shippedDictionaryFor("de", {}, {"en-US"}), "");
}

TEST(SpellingLanguages, PersonalDictionaryWordsAreSingleWordsWithoutFlagMarkers) {
  for (const char* ok : {"Velnor", "Straße", "O'Brien", "self-made", "Ελλάδα"})
    EXPECT_TRUE(isDictionaryWord(ok)) << ok;
  // The last one holds a no-break space in UTF-8 (C2 A0), which is refused as a plain space is.
  for (const char* bad : {"", "two words", "tab\there", "and/or", "line\nbreak", "no\xc2\xa0space"})
    EXPECT_FALSE(isDictionaryWord(bad)) << bad;
  // Refused for its length alone: 65 plain letters.
  EXPECT_FALSE(isDictionaryWord(std::string(65, 'a')));
}

}  // namespace
}  // namespace velnor
