#pragma once
// What a drop in the structure navigator does. The writer drags a chapter or a scene by its
// grip and lets go over a drop target; `planDrop` decides which library operations follow and
// in which order, and `applyDrop` runs them through the LibraryStore.
//
// Orders are the navigator's display order: parts by `position`; chapters first unassigned,
// then part by part, each group by `position`; scenes by `position` within their chapter. Ties
// keep the order the records were loaded in. Deleted records and records of other stories are
// never dragged or dropped onto.
//
// Moving A "to the place of" B removes A from the order and inserts it at the index B had
// before the removal, so A lands after B when it came from above and before B when it came
// from below — what the rows showed while they made room.
//
// Pure functions apart from `applyDrop`; `applyDrop` has the LibraryStore's thread rule (one
// thread at a time) and stops at the first failing operation, passing its error on.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class LibraryStore;

enum class DragKind { Chapter, Scene };
// A chapter (its row with its scene list), a scene row, or the dashed area of an empty chapter
// or an empty part.
enum class DropKind { Chapter, Scene, ChapterArea, PartArea };

struct DraggedItem {
  DragKind kind;
  std::string id;
};

struct DropTarget {
  DropKind kind;
  std::string id;  // of the chapter, scene, empty chapter or empty part
};

// One library operation of a drop.
struct DropStep {
  enum class Op {
    SetChapterPart,   // updateChapter(id, {part_id: parent})
    ReorderChapters,  // reorderChapters(id = story, order)
    SetSceneChapter,  // updateScene(id, {chapter_id: parent})
    ReorderScenes,    // reorderScenes(id = chapter, order)
  };
  Op op;
  std::string id;
  OptText parent;
  std::vector<std::string> order;

  bool operator==(const DropStep&) const = default;
};

// The story's records as the library holds them (other stories' records may be among them).
struct StructureRecords {
  const std::vector<Part>& parts;
  const std::vector<Chapter>& chapters;
  const std::vector<Scene>& scenes;
};

// The steps of one drop, in the order they must run; empty when the drop does nothing (an
// unknown or deleted item, the item itself, a pairing outside the rules).
std::vector<DropStep> planDrop(const StructureRecords& records, const std::string& storyId,
                               const DraggedItem& dragged, const DropTarget& target);

// Plans the drop on the library's active story and runs it. Returns the steps run (none when
// no story is active). A scene's new chapter is stored before that chapter is renumbered.
std::vector<DropStep> applyDrop(LibraryStore& library, const DraggedItem& dragged,
                                const DropTarget& target);

// Wire forms: {"kind": "chapter"|"scene", "id"} and
// {"kind": "chapter"|"scene"|"chapter-area"|"part-area", "id"}; Error::invalidArgument else.
DraggedItem draggedItemFromJson(const Json& j);
DropTarget dropTargetFromJson(const Json& j);
Json toJson(const DropStep& step);

}  // namespace velnor
