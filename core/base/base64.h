#pragma once
// Standard Base64 with padding. Thread-safe.
#include <string>
#include <string_view>

namespace velnor {

std::string base64Encode(std::string_view bytes);
// Throws Error::format when `text` is not valid Base64.
std::string base64Decode(std::string_view text);

}  // namespace velnor
