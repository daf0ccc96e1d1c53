#pragma once
// The shapes of the writer's target fields in a field-map update: a story's `deadline` (an ISO
// date or empty) and `writing_days` (a weekday mask with at least one day, 1 to 127), and a
// chapter's `target_words` (0 or more). Pure; any thread.
#include "core/base/json.h"

namespace velnor {

// Throws Error::invalidArgument naming the field when one of those present is out of shape.
void checkTargetFields(const Json& fields);

}  // namespace velnor
