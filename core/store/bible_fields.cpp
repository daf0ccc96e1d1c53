/*
 * Carries field definitions and field values between stored JSON text, the writer's JSON and
 * BibleField. There are two ways in: readFieldList is lenient and skips what it cannot use, while
 * normalizeFieldList is strict and throws at the first fault. fieldListText turns either result
 * back into text. When a list is replaced, removedFieldIds compares old and new, and valuesWithout
 * takes the resulting ids out of a values text. No state is kept between calls.
 */
#include "core/store/bible_fields.h"

#include <algorithm>
#include <set>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/store/ids.h"

namespace velnor {
namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends; inner ones stay. For "  Age
// \n" the first kept index is 2 and the last is 4, so 4 - 2 + 1 = 3 characters remain.
std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n";
  size_t first = s.find_first_not_of(space);
  // Text that is all blanks has no first index, and substr would throw on npos.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// A missing member and a null both read as "", so callers handle "not given" in one place; a
// number, list or other type throws.
std::string textOf(const Json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return "";
  if (!it->is_string())
    throw Error::invalidArgument(std::string("A field's ") + key + " must be text");
  return it->get<std::string>();
}

// Empty text means no values yet. It is answered before parsing because an empty string is not
// valid JSON.
Json parsedObject(const std::string& text) {
  if (text.empty()) return Json::object();
  Json j = parseJson(text, "The field values");
  if (!j.is_object()) throw Error::invalidArgument("The field values must be a JSON object");
  return j;
}

}  // namespace

const char* fieldColumnOf(const std::string& table) {
  if (table == "characters") return "character_fields";
  if (table == "locations") return "location_fields";
  throw Error::invalidArgument("Only characters and locations have fields of their own, not " +
                               table);
}

const std::vector<std::string>& fieldKinds() {
  static const std::vector<std::string> kKinds = {"short_text", "long_text", "number", "date",
                                                  "choice"};
  return kKinds;
}

std::vector<BibleField> readFieldList(const std::string& text) {
  std::vector<BibleField> out;
  Json list;
  try {
    list = parseJson(text.empty() ? "[]" : text, "The field list");
  } catch (const Error&) {
    return out;
  }
  if (!list.is_array()) return out;
  for (const Json& f : list) {
    // The null default makes a missing id fail the same test as a non-text one; such an entry is
    // skipped and the rest of the list is still read.
    if (!f.is_object() || !f.value("id", Json()).is_string()) continue;
    BibleField field;
    field.id = f["id"].get<std::string>();
    // The type is tested first because value() with a text default throws when the member holds
    // another type. A name of 5 therefore reads as "" instead of failing the whole list.
    field.name = f.value("name", Json("")).is_string() ? f.value("name", "") : "";
    field.kind = f.value("kind", Json("")).is_string() ? f.value("kind", "") : "";
    if (f.contains("options") && f["options"].is_array())
      for (const Json& o : f["options"])
        if (o.is_string()) field.options.push_back(o.get<std::string>());
    out.push_back(std::move(field));
  }
  return out;
}

Json fieldListJson(const std::vector<BibleField>& fields) {
  Json list = Json::array();
  for (const BibleField& f : fields) {
    // Options start as an array, so a field without any is written as [] and not null.
    Json o = {{"id", f.id}, {"name", f.name}, {"kind", f.kind}, {"options", Json::array()}};
    for (const auto& option : f.options) o["options"].push_back(option);
    list.push_back(std::move(o));
  }
  return list;
}

std::string fieldListText(const std::vector<BibleField>& fields) {
  return fieldListJson(fields).dump();
}

std::vector<BibleField> normalizeFieldList(const Json& list, RandomSource& random) {
  if (!list.is_array()) throw Error::invalidArgument("The fields must be a list");
  std::vector<BibleField> out;
  std::set<std::string> ids;
  for (const Json& f : list) {
    if (!f.is_object()) throw Error::invalidArgument("A field must be an object");
    BibleField field;
    field.id = textOf(f, "id");
    // The new id is made before the uniqueness test, so it passes through the same set as the ids
    // that were sent. A sent id is kept exactly, without trimming.
    if (field.id.empty()) field.id = newId(random);
    if (!ids.insert(field.id).second)
      throw Error::invalidArgument("Two fields have the id " + field.id);
    field.name = trimmed(textOf(f, "name"));
    if (field.name.empty()) throw Error::invalidArgument("A field needs a name");
    field.kind = textOf(f, "kind");
    const auto& kinds = fieldKinds();
    if (std::find(kinds.begin(), kinds.end(), field.kind) == kinds.end())
      throw Error::invalidArgument("\"" + field.kind + "\" is not a kind of field");
    // Options are read for a choice only; those sent with another kind are dropped. Repeats are
    // dropped after trimming, with case respected: " red", "red " and "" leave the single option
    // "red".
    if (field.kind == "choice") {
      auto options = f.find("options");
      if (options != f.end() && options->is_array())
        for (const Json& o : *options) {
          if (!o.is_string()) throw Error::invalidArgument("A choice's options must be text");
          std::string option = trimmed(o.get<std::string>());
          if (!option.empty() &&
              std::find(field.options.begin(), field.options.end(), option) == field.options.end())
            field.options.push_back(option);
        }
      if (field.options.empty())
        throw Error::invalidArgument("The choice \"" + field.name + "\" needs at least one option");
    }
    out.push_back(std::move(field));
  }
  return out;
}

// Fields are matched by id alone, so a new name, kind or position does not count as a removal.
std::vector<std::string> removedFieldIds(const std::vector<BibleField>& before,
                                         const std::vector<BibleField>& after) {
  std::vector<std::string> out;
  for (const BibleField& f : before)
    if (std::none_of(after.begin(), after.end(), [&](const BibleField& a) { return a.id == f.id; }))
      out.push_back(f.id);
  return out;
}

// An empty result covers both unreadable values and values holding none of the ids; in either case
// there is no new text to store.
std::optional<std::string> valuesWithout(const std::string& valuesText,
                                         const std::vector<std::string>& ids) {
  Json values;
  try {
    values = parsedObject(valuesText);
  } catch (const Error&) {
    return std::nullopt;  // not ours to repair here; the row keeps what it has
  }
  bool changed = false;
  // The |= evaluates erase for each id; a short-circuiting || would stop erasing after the first
  // hit.
  for (const auto& id : ids) changed |= values.erase(id) > 0;
  if (!changed) return std::nullopt;
  return values.dump();
}

// The field definitions are not consulted, so a number under a date field passes. A boolean, list
// or object is refused, with its key in the message.
void checkFieldValues(const std::string& valuesText) {
  Json values = parsedObject(valuesText);
  for (auto it = values.begin(); it != values.end(); ++it)
    if (!it->is_string() && !it->is_number() && !it->is_null())
      throw Error::invalidArgument("The value of field " + it.key() + " must be text or a number");
}

}  // namespace velnor
