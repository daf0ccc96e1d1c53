#pragma once
// Making room for a scene inserted after another in its chapter. A reorder is never
// synchronised, so the scenes that move go by ordinary field updates (`position`, marked
// pending), and only those the new scene would collide with move, each just past the one
// before it.
//
// Store thread only; run it inside the transaction that inserts the scene. Database errors
// pass on.
#include <cstdint>
#include <string>
#include <vector>

#include "core/store/records.h"

namespace velnor {

class ManuscriptRepository;

// `siblings`: the chapter's live scenes in order, read before the insert. The new scene takes
// `taken` (the position after `afterId`'s). Returns the ids of the scenes moved.
std::vector<std::string> moveScenesAfter(ManuscriptRepository& repo,
                                         const std::vector<Scene>& siblings,
                                         const std::string& afterId, int64_t taken);

}  // namespace velnor
