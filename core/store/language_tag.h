#pragma once
// The shape of a story's language tag: BCP 47-like subtags ("en-GB", "zh-Hans", "de"), checked
// for shape only, not against a registry. The empty text stands for the writer's own languages.
// Pure functions; thread-safe.
#include <string>
#include <string_view>

namespace velnor {

// True for the empty text and for 2 to 8 letters followed by "-" and 1 to 8 letters or digits,
// any number of times, 35 characters at most.
bool isLanguageTag(std::string_view tag);
// Throws Error::invalidArgument with a message naming the tag when it is not one.
void checkLanguageTag(const std::string& tag);

}  // namespace velnor
