#pragma once
// The shape of a scene's `comments` column: a JSON list (as text) of comments, each
// {"id": text, "text": text, "created_at": text, "resolved": true or false}. The commented words
// are marked in the scene's content by `<span data-comment="id">`; a comment whose mark is gone
// (its words deleted) stays in the list until the writer resolves or removes it.
// Pure; any thread.
#include <cstddef>
#include <string_view>

#include "core/base/json.h"

namespace velnor {

// Far more than a scene's notes would hold; it bounds a synced row like the text does.
inline constexpr std::size_t kMaxCommentsBytes = 1 << 20;

// Throws Error::invalidArgument with a message when `comments` (the column's text) is out of
// shape: not a JSON list, an entry that is not an object with the four fields of their kinds, an
// empty or repeated id, or more than kMaxCommentsBytes.
void checkSceneComments(std::string_view comments);

// The same for a field-map update that may carry `comments` (null is taken as the empty list).
void checkCommentsField(const Json& fields);

}  // namespace velnor
