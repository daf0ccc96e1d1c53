/*
 * Walks the siblings behind the insertion point, carrying the highest position used so far, and
 * pushes up only those not already above it.
 */
#include "core/store/scene_positions.h"

#include <algorithm>

#include "core/store/manuscript_repository.h"

namespace velnor {

std::vector<std::string> moveScenesAfter(ManuscriptRepository& repo,
                                         const std::vector<Scene>& siblings,
                                         const std::string& afterId, int64_t taken) {
  std::vector<std::string> moved;
  int64_t last = taken;
  auto after = std::find_if(siblings.begin(), siblings.end(),
                            [&](const Scene& s) { return s.id == afterId; });
  // An `afterId` not among the siblings leaves nothing to walk, so nothing moves.
  if (after != siblings.end()) ++after;
  for (; after != siblings.end(); ++after) {
    // With `taken` 3 and followers at 3, 4 and 9, the first goes to 4, the second to 5, and 9
    // stays.
    if (after->position > last) {
      last = after->position;
      continue;
    }
    last += 1;
    repo.updateScene(after->id, Json{{"position", last}});
    moved.push_back(after->id);
  }
  return moved;
}

}  // namespace velnor
