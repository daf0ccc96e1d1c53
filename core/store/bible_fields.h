#pragma once
// A story's own fields for its characters and its locations. The definitions are a JSON list on
// the story's row (`character_fields`, `location_fields`): {id, name, kind, options} in the order
// the editors show them. The values live on each character's and location's row
// (`field_values`), a JSON object keyed by field id, so renaming a field rewrites no row.
//
// Kinds: "short_text", "long_text", "number", "date" (an ISO date, "2027-03-01"), "choice" (one
// of the field's `options`). A value that no longer fits its kind (a field whose kind changed)
// is kept as it is and shown as text; only removing a field clears its values.
//
// Pure functions; any thread. Failures throw Error::invalidArgument with a message for the writer.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velnor {

class RandomSource;

struct BibleField {
  std::string id;
  std::string name;
  std::string kind;
  std::vector<std::string> options;  // for "choice"; empty otherwise
  bool operator==(const BibleField&) const = default;
};

// "characters" or "locations": whose fields, and the story column that holds them.
const char* fieldColumnOf(const std::string& table);

const std::vector<std::string>& fieldKinds();

// The stored list; an empty or unreadable text is no fields (a story from before fields).
std::vector<BibleField> readFieldList(const std::string& text);
std::string fieldListText(const std::vector<BibleField>& fields);
Json fieldListJson(const std::vector<BibleField>& fields);

// A list the writer sent, made fit to store: names trimmed and never empty, kinds known, a choice
// with at least one option (options trimmed, blanks dropped), ids unique; a field without an id
// is new and gets one.
std::vector<BibleField> normalizeFieldList(const Json& list, RandomSource& random);

// The ids of `before` that `after` no longer has, in `before`'s order.
std::vector<std::string> removedFieldIds(const std::vector<BibleField>& before,
                                         const std::vector<BibleField>& after);

// The values text without the keys `ids`; nothing when it holds none of them.
std::optional<std::string> valuesWithout(const std::string& valuesText,
                                         const std::vector<std::string>& ids);

// Checks a values text the page sends: a JSON object whose members are text, numbers or null.
void checkFieldValues(const std::string& valuesText);

}  // namespace velnor
