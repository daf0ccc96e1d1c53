/*
 * Translates a drop described in board terms into the navigator's terms and hands it to planDrop
 * or applyDrop, so no ordering is worked out here. The dragged item is fixed as a scene, and
 * asDropTarget converts the target for both the planning and the applying call.
 */
#include "core/structure/card_drop.h"

#include "core/base/error.h"

namespace velnor {
namespace {

DropTarget asDropTarget(const CardTarget& target) {
  return {target.kind == CardTargetKind::Card ? DropKind::Scene : DropKind::ChapterArea, target.id};
}

}  // namespace

std::vector<DropStep> planCardDrop(const StructureRecords& records, const std::string& storyId,
                                   const std::string& sceneId, const CardTarget& target) {
  return planDrop(records, storyId, {DragKind::Scene, sceneId}, asDropTarget(target));
}

std::vector<DropStep> applyCardDrop(LibraryStore& library, const std::string& sceneId,
                                    const CardTarget& target) {
  return applyDrop(library, {DragKind::Scene, sceneId}, asDropTarget(target));
}

CardTarget cardTargetFromJson(const Json& j) {
  if (!j.is_object()) throw Error::invalidArgument("Missing the drop target of the card");
  std::string kind = j.value("kind", "");
  std::string id = j.value("id", "");
  // The id is checked before the kind, so an object with an unknown kind and no id reports the
  // missing id.
  if (id.empty()) throw Error::invalidArgument("Missing id of the drop target");
  if (kind == "card") return {CardTargetKind::Card, id};
  if (kind == "chapter-area") return {CardTargetKind::EmptyChapter, id};
  throw Error::invalidArgument("Unknown drop target on the board: " + kind);
}

}  // namespace velnor
