#pragma once
// The one way JSON from outside the program is read: release manifests, every sync reply and
// request body, bridge calls, stored files. Deeply nested input is refused before the parser
// builds it (a value nested 100,000 deep would otherwise exhaust the stack), with a clear error.
//
// Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velnor {

// Far deeper than anything the program writes (a synced row is three levels deep).
inline constexpr int kMaxJsonDepth = 128;

struct JsonReading {
  Json value;            // discarded (is_discarded()) when the text is not JSON
  bool tooDeep = false;  // containers past the limit were left out of `value`
};

// Reads `text`; containers nested deeper than `maxDepth` are left out while parsing (never
// built) and `tooDeep` is set, so the shallow part (a call's id) can still be read. Never
// throws.
JsonReading readJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// The JSON value of `text`. Throws Error::format with "<what> is not valid JSON" or "<what> is
// nested deeper than <maxDepth> levels".
Json parseJson(std::string_view text, const std::string& what = "The JSON text",
               int maxDepth = kMaxJsonDepth);

// The value, or nothing when the text is not JSON or is nested too deep.
std::optional<Json> tryParseJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// Whether arrays and objects in `text` nest deeper than `maxDepth` (text in strings skipped).
bool nestsDeeperThan(std::string_view text, int maxDepth);

}  // namespace velnor
