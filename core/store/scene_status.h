#pragma once
// Scene statuses: the four built-in ones and the writer's own labels, which a story keeps in its
// `scene_labels` column as JSON text ([{"id", "name", "colour": "#rrggbb"}]). A scene's `status`
// names a built-in status or one of its story's label ids; a scene naming a label its story no
// longer has is counted as "to_do".
//
// Pure functions; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class Database;

// In the order a scene goes through them.
inline constexpr const char* kBuiltInSceneStatuses[] = {"to_do", "first_draft", "revised", "final"};

bool isBuiltInSceneStatus(std::string_view status);

// Throws Error::invalidArgument for a field map whose `status` is not a text of 1 to 64
// characters, or whose `scene_labels` is not the text of a list of labels each with a non-empty id
// and name and a "#rrggbb" colour, with no id twice and none a built-in status's name.
void checkSceneStatusFields(const Json& fields);

// The story's labels parsed; an unreadable column gives none.
Json sceneLabels(const Story& story);

// The number of live scenes per status, as {"to_do": 3, "first_draft": 1, …}: every built-in
// status and every label of the story, in that order, zeros included.
Json sceneStatusCounts(const Story& story, const std::vector<Scene>& scenes);

// The counts of each of `stories`, keyed by story id, read from the database in one grouped
// query (memory may hold only the open story's scenes). Store thread only; database errors
// pass on.
Json sceneStatusCountsByStory(Database& db, const std::vector<Story>& stories);

}  // namespace velnor
