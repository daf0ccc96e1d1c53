/*
 * Checks the JSON text of a scene's comments and throws Error::invalidArgument at the first thing
 * out of shape; nothing is changed or returned.
 */
#include "core/store/scene_comments.h"

#include <set>
#include <string>

#include "core/base/error.h"
#include "core/base/json_parse.h"

namespace velnor {
namespace {

[[noreturn]] void outOfShape(const std::string& why) {
  throw Error::invalidArgument("The scene's comments are not in shape: " + why);
}

}  // namespace

void checkSceneComments(std::string_view comments) {
  if (comments.size() > kMaxCommentsBytes) outOfShape("more than 1 MiB");
  std::optional<Json> list = tryParseJson(comments, 4);
  if (!list || !list->is_array()) outOfShape("not a JSON list");
  std::set<std::string> ids;
  for (const Json& c : *list) {
    if (!c.is_object()) outOfShape("an entry is not an object");
    // Throws unless the entry has `key` as text. Empty text passes here; only the id is tested for
    // that, further down.
    auto text = [&](const char* key) {
      auto it = c.find(key);
      if (it == c.end() || !it->is_string()) outOfShape(std::string("an entry lacks its ") + key);
      return it->get<std::string>();
    };
    std::string id = text("id");
    text("text");
    text("created_at");
    auto resolved = c.find("resolved");
    // Only a JSON true or false will do; 0 or 1 is refused.
    if (resolved == c.end() || !resolved->is_boolean()) outOfShape("an entry lacks its resolved");
    if (id.empty()) outOfShape("an entry has an empty id");
    if (!ids.insert(id).second) outOfShape("the id " + id + " is there twice");
  }
}

// An update without comments, or with null for them, passes. Any other value must already be known
// to be text, as get_ref throws the JSON library's own error otherwise.
void checkCommentsField(const Json& fields) {
  auto it = fields.find("comments");
  if (it == fields.end() || it->is_null()) return;
  checkSceneComments(it->get_ref<const std::string&>());
}

}  // namespace velnor
