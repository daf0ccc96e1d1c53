/*
 * Checks the status and label fields of a field map, and counts live scenes per status. Both
 * counters start from the same zeroed object and add through one helper, so they agree on which
 * statuses appear and on where a scene with an unknown status goes. One counts scenes held in
 * memory, the other reads grouped rows from the database.
 */
#include "core/store/scene_status.h"

#include <set>

#include "core/base/error.h"
#include "core/store/database.h"

namespace velnor {
namespace {

bool isColour(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  // The cast matters: `isxdigit` is undefined for a negative value, which a non-ASCII byte can be
  // where `char` is signed.
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// A missing key and a value that is not text both read as empty, so the check below refuses them
// with the same test as an empty text.
std::string textOf(const Json& label, const char* key) {
  auto it = label.find(key);
  return it != label.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool isBuiltInSceneStatus(std::string_view status) {
  for (const char* s : kBuiltInSceneStatuses)
    if (status == s) return true;
  return false;
}

void checkSceneStatusFields(const Json& fields) {
  if (auto it = fields.find("status"); it != fields.end()) {
    const std::string* status = it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    if (!status || status->empty() || status->size() > 64)
      throw Error::invalidArgument("A scene status must be a name of 1 to 64 characters");
  }
  auto it = fields.find("scene_labels");
  if (it == fields.end()) return;
  // Parsing does not throw here: malformed text gives a discarded value and a non-text field gives
  // null, and neither is an array, so both meet the refusal below.
  Json labels =
      it->is_string() ? Json::parse(it->get_ref<const std::string&>(), nullptr, false) : Json();
  if (!labels.is_array()) throw Error::invalidArgument("The scene labels are not a list");
  std::set<std::string> ids;
  for (const Json& label : labels) {
    if (!label.is_object()) throw Error::invalidArgument("A scene label is not an object");
    std::string id = textOf(label, "id"), name = textOf(label, "name");
    if (id.empty() || name.empty())
      throw Error::invalidArgument("A scene label needs an id and a name");
    // Counts are keyed by id, so a label sharing an id with a built-in status or another label
    // would have its scenes merged with the other's.
    if (isBuiltInSceneStatus(id) || !ids.insert(id).second)
      throw Error::invalidArgument("The scene label id \"" + id + "\" is taken");
    if (!isColour(textOf(label, "colour")))
      throw Error::invalidArgument("The colour of the scene label \"" + name +
                                   "\" is not of the form #rrggbb");
  }
}

Json sceneLabels(const Story& story) {
  Json labels = Json::parse(story.scene_labels, nullptr, false);
  return labels.is_array() ? labels : Json::array();
}

namespace {

Json zeroCounts(const Story& story) {
  Json counts = Json::object();
  for (const char* s : kBuiltInSceneStatuses) counts[s] = 0;
  for (const Json& label : sceneLabels(story)) counts[textOf(label, "id")] = 0;
  return counts;
}

// `counts` must come from `zeroCounts`, which puts in "to_do"; the fallback lookup is used without
// a test.
void addTo(Json& counts, const std::string& status, int64_t n) {
  auto it = counts.find(status);
  if (it == counts.end()) it = counts.find("to_do");
  *it = it->get<int64_t>() + n;
}

}  // namespace

Json sceneStatusCounts(const Story& story, const std::vector<Scene>& scenes) {
  Json counts = zeroCounts(story);
  for (const Scene& scene : scenes)
    if (scene.story_id == story.id && !scene.deleted_at) addTo(counts, scene.status, 1);
  return counts;
}

Json sceneStatusCountsByStory(Database& db, const std::vector<Story>& stories) {
  Json out = Json::object();
  for (const Story& story : stories) out[story.id] = zeroCounts(story);
  // Rows group by the raw column, so null and "to_do" arrive as two rows of the same name. `addTo`
  // sums them: 2 and 3 give 5.
  auto q = db.query(
      "SELECT story_id, COALESCE(status, 'to_do'), COUNT(*) FROM scenes WHERE deleted_at IS NULL"
      " GROUP BY story_id, status");
  while (q.step()) {
    // The query covers every story in the database; rows of stories not asked for are passed over.
    auto it = out.find(q.getText(0));
    if (it != out.end()) addTo(*it, q.getText(1), q.getInt(2));
  }
  return out;
}

}  // namespace velnor
