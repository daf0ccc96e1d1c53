#pragma once
// Changing a story's own field set, and the field-set templates.
//
// `setStoryFields` takes the whole new list for characters or locations (the editor's order; a
// field without an id is new): renaming or reordering rewrites only the story's row; a field
// left out is removed, and its values are cleared from every character or location of the story
// first (those rows become pending). The caller asks the writer before removing.
//
// Templates are preferences of this device (the settings table, key "bible_templates"): a list
// of {id, name, character_fields, location_fields}. Until the writer saves one, the list is the
// two shipped ones, a character questionnaire and a setting sheet; editing a shipped template
// saves the edited copy under the same id. Using a template gives the story the template's
// fields with fresh ids, so two stories made from one template never share a field.
//
// Not thread-safe: the store's thread. Failures throw velnor::Error (invalidArgument for a list
// that cannot be stored, notFound for a missing story or template).
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/bible_fields.h"

namespace velnor {

class StoreContext;

inline constexpr const char* kBibleTemplatesKey = "bible_templates";

std::vector<BibleField> storyFields(StoreContext& store, const std::string& storyId,
                                    const std::string& table);
std::vector<BibleField> setStoryFields(StoreContext& store, const std::string& storyId,
                                       const std::string& table, const Json& fields);

// The templates, each {id, name, character_fields: [...], location_fields: [...]}.
Json bibleTemplates(StoreContext& store);
// Adds or replaces (by id; a template without one is new) and returns the stored template.
Json saveBibleTemplate(StoreContext& store, const Json& templ);
void deleteBibleTemplate(StoreContext& store, const std::string& id);
// A new template named `name` holding the story's current field set.
Json templateFromStory(StoreContext& store, const std::string& storyId, const std::string& name);
// Replaces the story's fields with the template's (a story's values are cleared as by
// setStoryFields for fields that go).
void applyBibleTemplate(StoreContext& store, const std::string& storyId,
                        const std::string& templateId);

}  // namespace velnor
