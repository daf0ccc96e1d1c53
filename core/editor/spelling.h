#pragma once
// Which dictionaries check a scene, and the shape of the writer's own word list. Pure
// functions; thread-safe.
//
// Language tags are the dictionaries' names ("en-GB", "de-DE", "nb-NO"); they are compared
// without regard to case.
#include <string>
#include <vector>

namespace velnor {

// The dictionaries that check the scenes of a story:
//  - a story whose language is set uses the shipped dictionary for it: the tag itself, else one
//    of the chosen languages of the same primary language ("en" with "en-GB" chosen), else the
//    usual one for that language ("de" → "de-DE", "no" → "nb-NO"), else the first shipped one of
//    that language;
//  - an empty story language, or one no dictionary is shipped for, uses the chosen languages
//    that are shipped, in the order chosen;
//  - when none of those is shipped (or none is chosen): the system's language where shipped,
//    and American English where shipped.
// The result holds each tag once, spelled as in `shipped`; it is empty only when nothing fits.
std::vector<std::string> spellingLanguagesFor(const std::string& storyLanguage,
                                              const std::vector<std::string>& chosen,
                                              const std::vector<std::string>& shipped,
                                              const std::string& systemLanguage);

// The tag of `shipped` that serves `tag` (as for a story's language above); empty when none.
std::string shippedDictionaryFor(const std::string& tag, const std::vector<std::string>& chosen,
                                 const std::vector<std::string>& shipped);

// Whether `word` may stand in the personal dictionary: 1 to 64 bytes of UTF-8 with no white
// space, no control character and no "/" (which the dictionary format reads as a flag marker).
bool isDictionaryWord(const std::string& word);

}  // namespace velnor
