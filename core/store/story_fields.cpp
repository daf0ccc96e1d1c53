/*
 * Reads and replaces the field set of a story, and manages the reusable templates such sets can
 * come from. A new set passes through normalizeFieldList, then values of dropped fields are
 * cleared through the bible store, then the story's row is rewritten through the library store.
 * Templates live together as one JSON text in a single setting, so saving or deleting one reads
 * the whole list, alters it and writes it all back. Applying a template ends in setStoryFields, so
 * it follows the same path as an edit by hand.
 */
#include "core/store/story_fields.h"

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/store/ids.h"
#include "core/store/key_value_repository.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_store.h"

namespace velnor {
namespace {

// Every field carries an options list; it stays empty for the kinds that offer no choices.
Json field(const char* name, const char* kind, std::vector<std::string> options = {}) {
  return Json{{"name", name}, {"kind", kind}, {"options", options}};
}

// The two templates a new device offers. Their fields carry no ids: a story using one gets its
// own.
Json shippedTemplates() {
  // The ids are fixed text, not generated, because saveBibleTemplate finds the template to replace
  // by id. With a changing id, an edited copy would appear beside the shipped one.
  Json questionnaire = {
      {"id", "character-questionnaire"},
      {"name", "Character questionnaire"},
      {"character_fields",
       Json::array({field("Age", "number"), field("Birthday", "date"),
                    field("Occupation", "short_text"), field("What they want", "long_text"),
                    field("What they fear", "long_text"), field("Their secret", "long_text"),
                    field("Arc", "choice", {"Rising", "Falling", "Flat"})})},
      {"location_fields", Json::array()}};
  Json setting = {
      {"id", "setting-sheet"},
      {"name", "Setting sheet"},
      {"character_fields", Json::array()},
      {"location_fields",
       Json::array({field("Climate", "short_text"), field("Population", "number"),
                    field("Ruled by", "short_text"), field("Sights, sounds, smells", "long_text"),
                    field("Danger", "choice", {"Safe", "Uneasy", "Deadly"}),
                    field("First visited", "date")})}};
  return Json::array({questionnaire, setting});
}

void storeTemplates(StoreContext& store, const Json& list) {
  store.keyValue().setSetting(kBibleTemplatesKey, list.dump());
}

// A template's field list made fit to store, with its own ids kept.
Json normalizedList(StoreContext& store, const Json& templ, const char* key) {
  auto it = templ.find(key);
  // A missing or null list counts as no fields, so a template may describe characters only or
  // locations only.
  if (it == templ.end() || it->is_null()) return Json::array();
  return fieldListJson(normalizeFieldList(*it, store.random()));
}

// A name that is missing or not text is treated like a blank one and refused. For "  Cast " the
// first kept position is 2 and the last is 5, so 5 - 2 + 1 = 4 characters remain.
std::string trimmedName(const Json& templ) {
  auto it = templ.find("name");
  std::string name = it != templ.end() && it->is_string() ? it->get<std::string>() : "";
  size_t first = name.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) throw Error::invalidArgument("A template needs a name");
  return name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
}

// The list with every field's id dropped, so the story gives them fresh ones.
Json withoutIds(Json list) {
  // A template without this list arrives here as null and becomes an empty list, which takes all
  // fields of that kind away from the story.
  if (!list.is_array()) return Json::array();
  for (Json& f : list)
    if (f.is_object()) f.erase("id");
  return list;
}

}  // namespace

std::vector<BibleField> storyFields(StoreContext& store, const std::string& storyId,
                                    const std::string& table) {
  const char* column = fieldColumnOf(table);
  auto story = store.manuscript().getStory(storyId);
  if (!story) throw Error::notFound("No story " + storyId);
  // The column is turned into a std::string so that the texts are compared; two plain char
  // pointers would be compared by address.
  return readFieldList(std::string(column) == "character_fields" ? story->character_fields
                                                                 : story->location_fields);
}

std::vector<BibleField> setStoryFields(StoreContext& store, const std::string& storyId,
                                       const std::string& table, const Json& fields) {
  const char* column = fieldColumnOf(table);
  // The old list is read first, and a missing story throws here. The new list is normalized next,
  // so one that is refused throws before any value has been cleared.
  std::vector<BibleField> before = storyFields(store, storyId, table);
  std::vector<BibleField> after = normalizeFieldList(fields, store.random());
  // Values first: a field that is gone from the list never leaves values behind.
  store.bible().clearFieldValues(table, storyId, removedFieldIds(before, after));
  store.library().updateStory(storyId, Json{{column, fieldListText(after)}});
  return after;
}

Json bibleTemplates(StoreContext& store) {
  auto stored = store.keyValue().getSetting(kBibleTemplatesKey);
  // Only a setting that is absent, unreadable or not a list brings the shipped templates back. A
  // stored empty list is returned as it is, so a writer who deleted every template does not see
  // them again.
  if (!stored) return shippedTemplates();
  try {
    Json list = parseJson(*stored, "The templates");
    if (list.is_array()) return list;
  } catch (const Error&) {
  }
  return shippedTemplates();
}

Json saveBibleTemplate(StoreContext& store, const Json& templ) {
  if (!templ.is_object()) throw Error::invalidArgument("A template must be an object");
  // The type is checked first because reading a number or null as text would throw. Such an id
  // becomes empty and is replaced by a new one below.
  Json saved = {{"id", templ.value("id", Json("")).is_string() ? templ.value("id", "") : ""},
                {"name", trimmedName(templ)},
                {"character_fields", normalizedList(store, templ, "character_fields")},
                {"location_fields", normalizedList(store, templ, "location_fields")}};
  if (saved["id"].get<std::string>().empty()) saved["id"] = newId(store.random());
  // On a device with nothing stored this list is the shipped pair, so the first save writes those
  // two along with the new template.
  Json list = bibleTemplates(store);
  bool replaced = false;
  for (Json& t : list)
    if (t.value("id", Json()) == saved["id"]) t = saved, replaced = true;
  if (!replaced) list.push_back(saved);
  storeTemplates(store, list);
  return saved;
}

// Writes the list back even when the id is not found. Deleting one shipped template on a new
// device stores the other, and from then on the stored list is the one used.
void deleteBibleTemplate(StoreContext& store, const std::string& id) {
  Json list = bibleTemplates(store);
  Json kept = Json::array();
  for (const Json& t : list)
    if (t.value("id", Json()) != Json(id)) kept.push_back(t);
  storeTemplates(store, kept);
}

Json templateFromStory(StoreContext& store, const std::string& storyId, const std::string& name) {
  // The template is built without an id, so the save always adds a new one, even when another
  // template has the same name.
  Json templ = {{"name", name},
                {"character_fields", fieldListJson(storyFields(store, storyId, "characters"))},
                {"location_fields", fieldListJson(storyFields(store, storyId, "locations"))}};
  return saveBibleTemplate(store, templ);
}

// Since the ids are dropped, all of the template's fields are new to the story. Its old fields
// therefore count as removed and lose their values, even where a name is the same or the same
// template is applied twice.
void applyBibleTemplate(StoreContext& store, const std::string& storyId,
                        const std::string& templateId) {
  for (const Json& t : bibleTemplates(store)) {
    if (t.value("id", Json()) != Json(templateId)) continue;
    // Characters and locations are replaced in two separate steps, each clearing its own values
    // and updating the story's row.
    setStoryFields(store, storyId, "characters", withoutIds(t.value("character_fields", Json())));
    setStoryFields(store, storyId, "locations", withoutIds(t.value("location_fields", Json())));
    return;
  }
  throw Error::notFound("No template " + templateId);
}

}  // namespace velnor
