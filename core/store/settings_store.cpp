/*
 * Holds the preferences as one JSON object, checks what goes into it, and gives typed views of it.
 * Incoming values pass through `checkValue`, which refuses a bad one; stored text is read more
 * leniently, so one bad entry does not cost the rest. The typed readers further down are a second,
 * non-throwing pass over the JSON already held. The default structs, turned into JSON, supply both
 * the starting values and the shape that export settings are checked against. In the store, a
 * change is prepared on a copy, written, taken into memory and then published.
 */
#include "core/store/settings_store.h"

#include <algorithm>
#include <set>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/numbers.h"
#include "core/editor/spelling.h"
#include "core/store/change_event.h"
#include "core/store/key_value_repository.h"
#include "core/store/language_tag.h"

namespace velnor {
namespace {

constexpr const char* kTopic = "settings";

// These keys take any text, the empty one included.
bool isTextKey(const std::string& key) {
  return key == "author_name" || key == "data_directory" || key == "manuscript_legal_name" ||
         key == "manuscript_address" || key == "manuscript_email" || key == "manuscript_phone" ||
         key == "book_copyright";
}

// The export choices that are words, with the words allowed.
const std::vector<std::string>* exportChoices(const std::string& key) {
  // The lists are static because callers get a pointer to them; null means the key is not a choice
  // of words.
  static const std::vector<std::string> pageSizes = {"a4", "letter"};
  static const std::vector<std::string> styles = {"classic", "modern"};
  if (key == "pageSize") return &pageSizes;
  if (key == "manuscriptStyle") return &styles;
  return nullptr;
}

bool isChoiceOf(const Json& v, const std::vector<std::string>& choices) {
  return v.is_string() &&
         std::find(choices.begin(), choices.end(), v.get<std::string>()) != choices.end();
}

// Whether a value suits a field of the print book's group (every field has its own type).
bool bookFieldFits(const std::string& key, const Json& v) {
  static const std::vector<std::string> trims = {"5x8",  "5.25x8", "5.5x8.5", "6x9",
                                                 "7x10", "a5",     "b5"};
  static const std::vector<std::string> fonts = {"noto-serif", "liberation-serif", "dejavu-serif"};
  if (key == "trimSize") return isChoiceOf(v, trims);
  if (key == "bodyFont") return isChoiceOf(v, fonts);
  // The value must be a JSON integer: 11 fits, 11.0 does not, being stored as a floating-point
  // number.
  if (key == "bodySize")
    return v.is_number_integer() && v.get<int64_t>() >= 10 && v.get<int64_t>() <= 13;
  // Whatever is not named above is taken for a switch, so a new field of another type needs its
  // own line here.
  return v.is_boolean();
}

bool isKnownKey(const std::string& key) {
  for (const char* k : kAppSettingsKeys) {
    if (key == k) return true;
  }
  return false;
}

// The nested export object: each switch is a boolean or a group of booleans.
const Json& exportShape() {
  // The defaults double as the schema: the type of each default decides how a given value is
  // checked, and its value is the fallback for stored text. A switch added to
  // `exportSettingsToJson` is therefore accepted without a change here.
  static const Json shape = exportSettingsToJson(ExportSettings{});
  return shape;
}

// Absent or ill-typed reads as off, even where the struct's own default is on.
bool readBool(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Text outside the list and values that are not text both fall through to the throw.
void checkChoice(const Json& v, const char* key, std::initializer_list<const char*> choices) {
  if (v.is_string()) {
    for (const char* c : choices) {
      if (v.get<std::string>() == c) return;
    }
  }
  throw Error::invalidArgument(std::string("Invalid value for ") + key);
}

void checkNumber(const Json& v, const char* key, double min, bool whole) {
  // The type test comes first because `get<double>` on a non-number would throw the JSON library's
  // own exception instead of `Error`.
  if (!v.is_number() || v.get<double>() < min || (whole && !wholeNumber(v))) {
    throw Error::invalidArgument(std::string("Invalid value for ") + key);
  }
}

// Keeps the known switches of a given export object (an absent switch stays absent). An
// ill-typed switch or group is refused, or, for stored text (`lenient`), takes its default.
Json checkExport(const Json& v, bool lenient = false) {
  // This throws even when lenient; `load` catches it and the default object stays.
  if (!v.is_object()) throw Error::invalidArgument("Invalid value for exportSettings");
  auto illTyped = [&](const std::string& name, const Json& fallback) {
    if (!lenient) throw Error::invalidArgument("Invalid value for exportSettings." + name);
    return fallback;
  };
  Json out = Json::object();
  // Walking the shape rather than the given object drops unknown switches without complaint.
  for (auto it = exportShape().begin(); it != exportShape().end(); ++it) {
    auto given = v.find(it.key());
    if (given == v.end()) continue;
    // Word choices must be tested before the boolean and group cases: their default is text, so
    // they would otherwise be treated as a group and every valid word refused.
    if (const std::vector<std::string>* choices = exportChoices(it.key())) {
      out[it.key()] = isChoiceOf(*given, *choices) ? *given : illTyped(it.key(), it.value());
    } else if (it.value().is_boolean()) {
      out[it.key()] = given->is_boolean() ? *given : illTyped(it.key(), it.value());
    } else if (!given->is_object()) {
      // For stored text, a group that is not an object is replaced by the whole default group.
      out[it.key()] = illTyped(it.key(), it.value());
    } else {
      Json group = Json::object();
      // Only the book group mixes words, a number and switches; the others hold booleans alone.
      const bool book = it.key() == "book";
      for (auto sw = it.value().begin(); sw != it.value().end(); ++sw) {
        auto g = given->find(sw.key());
        if (g == given->end()) continue;
        bool fits = book ? bookFieldFits(sw.key(), *g) : g->is_boolean();
        // Stored header {"enabled": "yes", "showGenre": false} becomes {"enabled": true,
        // "showGenre": false}: the ill-typed switch takes its default, while the missing
        // `showStoryTitle` stays missing and later reads as off.
        group[sw.key()] = fits ? *g : illTyped(it.key() + "." + sw.key(), sw.value());
      }
      out[it.key()] = group;
    }
  }
  return out;
}

// The saved sets: a list of {name, settings}, names not blank and unique, each settings object
// checked as `exportSettings` is. For stored text (`lenient`) an unusable entry is dropped.
Json checkProfiles(const Json& v, bool lenient = false) {
  // When lenient this returns, so each call must be followed by its own `return` or `continue`.
  auto refuse = [&](const std::string& why) {
    if (!lenient) throw Error::invalidArgument("Invalid value for export_profiles: " + why);
  };
  if (!v.is_array()) {
    refuse("not a list");
    return Json::array();
  }
  Json out = Json::array();
  std::set<std::string> names;
  for (const Json& entry : v) {
    const Json* name = entry.is_object() && entry.contains("name") ? &entry["name"] : nullptr;
    const Json* settings =
        entry.is_object() && entry.contains("settings") ? &entry["settings"] : nullptr;
    // A name made only of spaces, tabs and line feeds counts as blank.
    if (!name || !name->is_string() ||
        name->get<std::string>().find_first_not_of(" \t\n") == std::string::npos) {
      refuse("each saved set needs a name");
      continue;
    }
    if (!settings || !settings->is_object()) {
      refuse("\"" + name->get<std::string>() + "\" has no settings");
      continue;
    }
    // The name is claimed only after the settings were found usable. In stored text, a "Draft"
    // without settings is dropped and a later complete "Draft" is still kept.
    if (!names.insert(name->get<std::string>()).second) {
      refuse("the name \"" + name->get<std::string>() + "\" is used twice");
      continue;
    }
    out.push_back(Json{{"name", *name}, {"settings", checkExport(*settings, lenient)}});
  }
  return out;
}

// A list of distinct texts, each passing `fits`; repeats are dropped, the first kept.
Json checkTextList(const Json& v, const char* key, bool (*fits)(const std::string&)) {
  // There is no lenient form: one bad item refuses the whole list, and on loading the key then
  // keeps its default.
  if (!v.is_array()) throw Error::invalidArgument(std::string("Invalid value for ") + key);
  Json out = Json::array();
  std::set<std::string> seen;
  for (const Json& item : v) {
    if (!item.is_string() || !fits(item.get<std::string>()))
      throw Error::invalidArgument(std::string("Invalid value for ") + key + ": " + item.dump());
    // `insert` reports whether the text was new, so ["en-GB", "fr", "en-GB"] gives ["en-GB",
    // "fr"].
    if (seen.insert(item.get<std::string>()).second) out.push_back(item);
  }
  return out;
}

bool isChosenLanguage(const std::string& tag) {
  return !tag.empty() && isLanguageTag(tag);
}

// A grammar rule's name, as the checker names it.
bool isRuleName(const std::string& name) {
  return !name.empty() && name.size() <= 100;
}

// Checks one known key; returns the value to keep.
Json checkValue(const std::string& key, const Json& v) {
  // At most one of the tests below applies to a key. `checkChoice` and `checkNumber` only throw or
  // pass, leaving the value to the final return, while the export and list checks return a rebuilt
  // value that must be kept in place of the given one.
  if (isTextKey(key)) {
    if (!v.is_string()) throw Error::invalidArgument("Invalid value for " + key);
    return v;
  }
  if (key == "theme") checkChoice(v, "theme", {"light", "dark", "sepia"});
  if (key == "editor_font") checkChoice(v, "editor_font", {"serif", "sans", "mono"});
  if (key == "editor_width") checkChoice(v, "editor_width", {"narrow", "medium", "wide", "full"});
  // Size and spacing may be fractional; the interval and the goal must be whole, and 0 is allowed
  // for both.
  if (key == "editor_font_size") checkNumber(v, "editor_font_size", 1, false);
  if (key == "editor_line_spacing") checkNumber(v, "editor_line_spacing", 0.1, false);
  if (key == "auto_save_interval") checkNumber(v, "auto_save_interval", 0, true);
  if (key == "daily_word_goal") checkNumber(v, "daily_word_goal", 0, true);
  if (key == "exportSettings") return checkExport(v);
  if (key == "export_profiles") return checkProfiles(v);
  if (key == "spellcheck_enabled" && !v.is_boolean())
    throw Error::invalidArgument("Invalid value for spellcheck_enabled");
  if (key == "spellcheck_languages")
    return checkTextList(v, "spellcheck_languages", isChosenLanguage);
  if (key == "personal_dictionary")
    return checkTextList(v, "personal_dictionary", isDictionaryWord);
  if (key == "grammar_checking" && !v.is_boolean())
    throw Error::invalidArgument("Invalid value for grammar_checking");
  if (key == "grammar_rules_off") return checkTextList(v, "grammar_rules_off", isRuleName);
  return v;
}

}  // namespace

// A key missing from this list is unknown to `load` and `update`, and is not written back. A key
// added here also needs an entry in `appSettingsToJson`, or `update` would store it as null.
const std::vector<const char*> kAppSettingsKeys = {"author_name",           "theme",
                                                   "editor_font",           "editor_font_size",
                                                   "editor_line_spacing",   "editor_width",
                                                   "auto_save_interval",    "daily_word_goal",
                                                   "data_directory",        "exportSettings",
                                                   "manuscript_legal_name", "manuscript_address",
                                                   "manuscript_email",      "manuscript_phone",
                                                   "book_copyright",        "export_profiles",
                                                   "spellcheck_enabled",    "spellcheck_languages",
                                                   "personal_dictionary",   "grammar_checking",
                                                   "grammar_rules_off"};

// Key names and value types here also set what `checkExport` accepts. The double braces around a
// group with one switch are needed: with single ones the JSON library would build a two-item array
// instead of an object.
Json exportSettingsToJson(const ExportSettings& s) {
  return Json{
      {"includeCoverPage", s.includeCoverPage},
      {"titlePage", {{"showGenre", s.titlePage.showGenre}}},
      {"includeTableOfContents", s.includeTableOfContents},
      {"header",
       {{"enabled", s.header.enabled},
        {"showStoryTitle", s.header.showStoryTitle},
        {"showGenre", s.header.showGenre}}},
      {"footer",
       {{"showAuthorName", s.footer.showAuthorName}, {"showPageNumber", s.footer.showPageNumber}}},
      {"showParts", s.showParts},
      {"sceneDetails",
       {{"enabled", s.sceneDetails.enabled},
        {"showSceneName", s.sceneDetails.showSceneName},
        {"showPovCharacter", s.sceneDetails.showPovCharacter},
        {"showLocation", s.sceneDetails.showLocation},
        {"showTimeline", s.sceneDetails.showTimeline}}},
      {"includeComments", s.includeComments},
      {"pageSize", s.pageSize},
      {"manuscriptStyle", s.manuscriptStyle},
      {"book",
       {{"trimSize", s.book.trimSize},
        {"bodyFont", s.book.bodyFont},
        {"bodySize", s.book.bodySize},
        {"chaptersOnRight", s.book.chaptersOnRight},
        {"contentsPage", s.book.contentsPage}}}};
}

// Each key in `kAppSettingsKeys` must be set here, since the store takes its starting values from
// this object.
Json appSettingsToJson(const AppSettings& s) {
  Json j = Json::object();
  j["author_name"] = s.author_name;
  j["theme"] = s.theme;
  j["editor_font"] = s.editor_font;
  // Whole sizes stay whole in the stored text (18, not 18.0).
  if (s.editor_font_size == static_cast<int64_t>(s.editor_font_size)) {
    j["editor_font_size"] = static_cast<int64_t>(s.editor_font_size);
  } else {
    j["editor_font_size"] = s.editor_font_size;
  }
  j["editor_line_spacing"] = s.editor_line_spacing;
  j["editor_width"] = s.editor_width;
  j["auto_save_interval"] = s.auto_save_interval;
  j["daily_word_goal"] = s.daily_word_goal;
  j["data_directory"] = s.data_directory;
  j["exportSettings"] = exportSettingsToJson(s.exportSettings);
  j["manuscript_legal_name"] = s.manuscript_legal_name;
  j["manuscript_address"] = s.manuscript_address;
  j["manuscript_email"] = s.manuscript_email;
  j["manuscript_phone"] = s.manuscript_phone;
  j["book_copyright"] = s.book_copyright;
  Json profiles = Json::array();
  for (const ExportProfile& p : s.export_profiles)
    profiles.push_back(Json{{"name", p.name}, {"settings", exportSettingsToJson(p.settings)}});
  j["export_profiles"] = std::move(profiles);
  j["spellcheck_enabled"] = s.spellcheck_enabled;
  j["spellcheck_languages"] = s.spellcheck_languages;
  j["personal_dictionary"] = s.personal_dictionary;
  j["grammar_checking"] = s.grammar_checking;
  j["grammar_rules_off"] = s.grammar_rules_off;
  return j;
}

// The member initialisers of the structs are the one source of default values.
Json defaultAppSettingsJson() {
  return appSettingsToJson(AppSettings{});
}

// An input that is not an object gives the struct's defaults, but an empty object does not:
// `includeCoverPage` is then off, while `pageSize` is still "a4". Plain switches follow the first
// rule of `readBool`; the choices, the comments switch and the book's fields keep their defaults
// when absent.
ExportSettings exportSettingsFromJson(const Json& e) {
  ExportSettings x;
  if (!e.is_object()) return x;
  // `group` returns references to this object, so it has to live as long as they are used, `book`
  // below included.
  const Json empty = Json::object();
  auto group = [&](const char* key) -> const Json& {
    auto it = e.find(key);
    return it != e.end() && it->is_object() ? *it : empty;
  };
  x.includeCoverPage = readBool(e, "includeCoverPage");
  x.titlePage.showGenre = readBool(group("titlePage"), "showGenre");
  x.includeTableOfContents = readBool(e, "includeTableOfContents");
  x.header.enabled = readBool(group("header"), "enabled");
  x.header.showStoryTitle = readBool(group("header"), "showStoryTitle");
  x.header.showGenre = readBool(group("header"), "showGenre");
  x.footer.showAuthorName = readBool(group("footer"), "showAuthorName");
  x.footer.showPageNumber = readBool(group("footer"), "showPageNumber");
  x.showParts = readBool(e, "showParts");
  x.sceneDetails.enabled = readBool(group("sceneDetails"), "enabled");
  x.sceneDetails.showSceneName = readBool(group("sceneDetails"), "showSceneName");
  x.sceneDetails.showPovCharacter = readBool(group("sceneDetails"), "showPovCharacter");
  x.sceneDetails.showLocation = readBool(group("sceneDetails"), "showLocation");
  x.sceneDetails.showTimeline = readBool(group("sceneDetails"), "showTimeline");
  // Off unless asked for (settings stored before it existed lack it).
  if (auto it = e.find("includeComments"); it != e.end() && it->is_boolean())
    x.includeComments = it->get<bool>();
  // An absent or unknown choice reads as its default.
  for (auto [key, field] :
       {std::pair{"pageSize", &x.pageSize}, std::pair{"manuscriptStyle", &x.manuscriptStyle}}) {
    auto it = e.find(key);
    // Both keys of this loop have a list in `exportChoices`, so its result is not null here.
    if (it != e.end() && isChoiceOf(*it, *exportChoices(key))) *field = it->get<std::string>();
  }
  const Json& book = group("book");
  for (auto [key, field] :
       {std::pair{"trimSize", &x.book.trimSize}, std::pair{"bodyFont", &x.book.bodyFont}}) {
    auto it = book.find(key);
    if (it != book.end() && bookFieldFits(key, *it)) *field = it->get<std::string>();
  }
  if (auto it = book.find("bodySize"); it != book.end() && bookFieldFits("bodySize", *it))
    x.book.bodySize = it->get<int>();
  // These do not go through `readBool`, because `chaptersOnRight` is on by default and settings
  // without it must keep that.
  for (auto [key, field] : {std::pair{"chaptersOnRight", &x.book.chaptersOnRight},
                            std::pair{"contentsPage", &x.book.contentsPage}}) {
    auto it = book.find(key);
    if (it != book.end() && it->is_boolean()) *field = it->get<bool>();
  }
  return x;
}

// Ill-typed values are skipped rather than refused, and words and ranges are not checked again: a
// theme is copied as any text would be.
AppSettings appSettingsFromJson(const Json& j) {
  AppSettings s;
  if (!j.is_object()) return s;
  auto text = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) out = it->get<std::string>();
  };
  // One lambda serves `double` and `int64_t` fields. `decltype(out)` is a reference type, which
  // `get` cannot return by value, so the reference is stripped.
  auto number = [&](const char* key, auto& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_number()) out = it->get<std::remove_reference_t<decltype(out)>>();
  };
  text("author_name", s.author_name);
  text("theme", s.theme);
  text("editor_font", s.editor_font);
  number("editor_font_size", s.editor_font_size);
  number("editor_line_spacing", s.editor_line_spacing);
  text("editor_width", s.editor_width);
  number("auto_save_interval", s.auto_save_interval);
  number("daily_word_goal", s.daily_word_goal);
  text("data_directory", s.data_directory);
  text("manuscript_legal_name", s.manuscript_legal_name);
  text("manuscript_address", s.manuscript_address);
  text("manuscript_email", s.manuscript_email);
  text("manuscript_phone", s.manuscript_phone);
  text("book_copyright", s.book_copyright);
  if (auto it = j.find("spellcheck_enabled"); it != j.end() && it->is_boolean())
    s.spellcheck_enabled = it->get<bool>();
  // Items are appended, which relies on the target lists being empty by default; those that are
  // not text are left out.
  auto texts = [&](const char* key, std::vector<std::string>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return;
    for (const Json& item : *it) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
  };
  texts("spellcheck_languages", s.spellcheck_languages);
  texts("personal_dictionary", s.personal_dictionary);
  if (auto on = j.find("grammar_checking"); on != j.end() && on->is_boolean())
    s.grammar_checking = on->get<bool>();
  texts("grammar_rules_off", s.grammar_rules_off);
  auto ex = j.find("exportSettings");
  // Without this key the export struct keeps its defaults, mostly on; with an object present, the
  // plain switches it lacks read as off.
  if (ex != j.end() && ex->is_object()) s.exportSettings = exportSettingsFromJson(*ex);
  auto profiles = j.find("export_profiles");
  if (profiles != j.end() && profiles->is_array()) {
    for (const Json& p : *profiles) {
      if (!p.is_object()) continue;
      auto name = p.find("name");
      auto settings = p.find("settings");
      // An entry lacking a name or a settings object is dropped and the others are still read.
      if (name == p.end() || !name->is_string() || settings == p.end() || !settings->is_object())
        continue;
      s.export_profiles.push_back({name->get<std::string>(), exportSettingsFromJson(*settings)});
    }
  }
  return s;
}

// The defaults are in place from the start, so the values can be read before `load`; `loaded`
// tells the two states apart.
SettingsStore::SettingsStore(KeyValueRepository& repo, EventSink& events)
    : repo_(repo), events_(events), values_(defaultAppSettingsJson()) {}

// Adds `loaded` to the held values, so a subscriber gets both in one payload.
Json SettingsStore::snapshot() const {
  ChangeEvent e;
  for (auto it = values_.begin(); it != values_.end(); ++it) e.set(it.key(), it.value());
  e.set("loaded", loaded_);
  return e.payload();
}

void SettingsStore::load() {
  auto stored = repo_.getSetting(kAppSettingsKey);
  // If nothing is stored, or the text is not an object, the values already held stay: the
  // defaults, unless an earlier load or update changed them.
  Json next = values_;
  if (stored) {
    Json parsed = tryParseJson(*stored).value_or(Json());
    if (parsed.is_object()) {
      // Starting again from the defaults means a key absent from the stored text reads as its
      // default, not as the value held before.
      next = defaultAppSettingsJson();
      for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        if (!isKnownKey(it.key())) {
          next[it.key()] = it.value();  // carried until the next update
          continue;
        }
        // A known key whose stored value is unusable keeps its default rather than handing
        // the screens a theme or size they cannot draw; inside the export object only the
        // ill-typed switch does, so the writer's other choices survive.
        try {
          // These two get the lenient check; the other keys are checked as strictly as in
          // `update`, and a refusal lands in the catch below with the default still in `next`.
          if (it.key() == "exportSettings")
            next[it.key()] = checkExport(it.value(), true);
          else if (it.key() == "export_profiles")
            next[it.key()] = checkProfiles(it.value(), true);
          else
            next[it.key()] = checkValue(it.key(), it.value());
        } catch (const Error&) {
        }
      }
    }
  }
  // Values and flag must be set before publishing, because `snapshot` reads both from the members.
  values_ = std::move(next);
  loaded_ = true;
  events_.publish(kTopic, snapshot());
}

void SettingsStore::update(const Json& partial) {
  if (!partial.is_object()) throw Error::invalidArgument("Settings must be a JSON object");
  // All checks run against a copy, so a refusal at the third key also discards the first two.
  Json next = values_;
  ChangeEvent e;
  for (auto it = partial.begin(); it != partial.end(); ++it) {
    if (!isKnownKey(it.key())) continue;
    Json value = checkValue(it.key(), it.value());
    // The value replaces the old one whole. Giving `exportSettings` as {"showParts": true} leaves
    // that single switch in the object, and the cover page then reads as off.
    next[it.key()] = value;
    // The event carries only the given keys, with the values as checked, for instance a word list
    // already without repeats.
    e.set(it.key(), value);
  }
  Json stored = Json::object();
  // Unknown keys carried from loading are left out of the stored text here, though `values_` still
  // holds them.
  for (const char* k : kAppSettingsKeys) stored[k] = next[k];
  // The write comes first because it may throw; publishing comes last, so a subscriber that reads
  // the store finds the new values. The text is rewritten even when no known key was given.
  repo_.setSetting(kAppSettingsKey, stored.dump());
  values_ = std::move(next);
  e.publish(events_, kTopic);
}

}  // namespace velnor
