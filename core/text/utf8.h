#pragma once
// UTF-8 helpers internal to the text module.
#include <cstddef>
#include <string>
#include <string_view>

namespace velnor::utf8 {

// Decodes the code point at `pos`; sets `len` to its byte length. A malformed byte decodes as
// -1 with length 1 so callers can carry it through unchanged.
char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t& len);
constexpr char32_t kInvalid = static_cast<char32_t>(-1);

void append(std::string& out, char32_t cp);

// White space as the page's scripts define it (String.prototype.trim, \s in patterns).
bool isJsSpace(char32_t cp);

}  // namespace velnor::utf8
