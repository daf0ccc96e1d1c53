#pragma once
// Character references as an HTML parser decodes them in text; internal to the text module.
#include <cstddef>
#include <string>
#include <string_view>

namespace velnor::html {

// Decodes the reference starting at `s[pos]` (which is '&'). On success appends its text to
// `out` and returns the number of bytes consumed; returns 0 when no reference starts there.
std::size_t decodeReference(std::string_view s, std::size_t pos, std::string& out);

// Decodes every reference of a text run.
std::string decodeText(std::string_view s);

}  // namespace velnor::html
