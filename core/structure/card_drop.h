#pragma once
// What a drop on the corkboard does. Only scene cards are dragged there, and they land on another
// card or on the drop area of an empty chapter:
//   - the area of an empty chapter: the scene moves there as its only scene (position 0);
//   - a card of the same chapter: the scene moves to the place of that card;
//   - a card of another chapter: the scene moves there, directly after that card.
// These are the navigator's scene rules (drop_rules.h), which the board shares so that a card and
// a row always move alike; the board adds no chapter drags and no part targets.
//
// `applyCardDrop` has the LibraryStore's thread rule (one thread at a time).
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/structure/drop_rules.h"

namespace velnor {

enum class CardTargetKind { Card, EmptyChapter };

struct CardTarget {
  CardTargetKind kind;
  std::string id;  // the target card's scene, or the empty chapter
};

// The steps of one card drop; empty when it does nothing (the card itself, an unknown or
// deleted scene or chapter, the scene's own chapter as target).
std::vector<DropStep> planCardDrop(const StructureRecords& records, const std::string& storyId,
                                   const std::string& sceneId, const CardTarget& target);

// Plans the drop on the active story and runs it; returns the steps run.
std::vector<DropStep> applyCardDrop(LibraryStore& library, const std::string& sceneId,
                                    const CardTarget& target);

// Wire form: {"kind": "card"|"chapter-area", "id"}; Error::invalidArgument otherwise.
CardTarget cardTargetFromJson(const Json& j);

}  // namespace velnor
