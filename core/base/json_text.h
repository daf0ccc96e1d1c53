#pragma once
// JSON text written straight onto the end of a string, for the large bodies of sync (thousands
// of rows of scene text): the same characters as `dump(-1, ' ', false, replace)`, without a
// string of its own for each value, copying runs of plain characters whole instead of one by one.
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velnor {

// Appends `value` as compact JSON. Invalid UTF-8 becomes U+FFFD, as `dump` with
// `error_handler_t::replace` writes it.
void appendJson(std::string& out, const Json& value);
// Appends `text` as a JSON string (quoted and escaped).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace velnor
