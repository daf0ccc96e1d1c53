#pragma once
// The writer's preferences. They are kept under the settings key "app_settings" as compact
// JSON with the keys below in this order (`kAppSettingsKeys`), `exportSettings` nested. Loading
// overlays the stored keys on the defaults one level deep (a stored `exportSettings` replaces the
// default object whole); stored text that is not a JSON object leaves the defaults. Changes are
// published on the topic "settings" as fields (the keys and `loaded`).
//
// Not thread-safe: one thread at a time. The repository and sink must outlive the store.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"

namespace velnor {

class EventSink;
class KeyValueRepository;

// What each export switch does is up to the export writers; all are on by default. Two choices
// are words rather than switches: the page size and the manuscript's look.
struct ExportSettings {
  bool includeCoverPage = true;
  struct {
    bool showGenre = true;
  } titlePage;
  bool includeTableOfContents = true;
  struct {
    bool enabled = true;
    bool showStoryTitle = true;
    bool showGenre = true;
  } header;
  struct {
    bool showAuthorName = true;
    bool showPageNumber = true;
  } footer;
  bool showParts = true;
  struct {
    bool enabled = true;
    bool showSceneName = true;
    bool showPovCharacter = true;
    bool showLocation = true;
    bool showTimeline = true;
  } sceneDetails;
  // The Word document only: the scenes' open comments as Word comments on their words. Every
  // other format, and the Word document by default, leaves comments out.
  bool includeComments = false;
  // The page of the Word document, the manuscript and the OpenDocument text: "a4" or "letter".
  // The PDF is always A4.
  std::string pageSize = "a4";
  // The manuscript's look: "classic" (Courier New, italics shown underlined) or "modern" (Times
  // New Roman, italics kept).
  std::string manuscriptStyle = "classic";
  // The print book: trim size ("5x8", "5.25x8", "5.5x8.5", "6x9", "7x10", "a5", "b5"), body
  // font ("noto-serif", "liberation-serif", "dejavu-serif"), body size in points (10 to 13),
  // chapters opening on right-hand pages, and a contents page.
  struct {
    std::string trimSize = "6x9";
    std::string bodyFont = "noto-serif";
    int bodySize = 11;
    bool chaptersOnRight = true;
    bool contentsPage = false;
  } book;
};

// A named set of export settings the writer saved, to pick again later.
struct ExportProfile {
  std::string name;
  ExportSettings settings;
};

struct AppSettings {
  std::string author_name;
  std::string theme = "light";          // "light", "dark" or "sepia"
  std::string editor_font = "serif";    // "serif", "sans" or "mono"
  double editor_font_size = 18;         // pixels
  double editor_line_spacing = 1.7;     // multiple of the font size
  std::string editor_width = "medium";  // "narrow", "medium", "wide" or "full"
  int64_t auto_save_interval = 800;     // milliseconds
  int64_t daily_word_goal = 500;        // words
  std::string data_directory;           // kept and written back; nothing reads it
  ExportSettings exportSettings;
  // The manuscript's contact block (all optional; the pen name is `author_name`).
  std::string manuscript_legal_name;
  std::string manuscript_address;  // address lines, separated by line feeds
  std::string manuscript_email;
  std::string manuscript_phone;
  // The print book's copyright page; empty prints a copyright line of the year and the author.
  std::string book_copyright;
  // Saved sets of export settings, in the order they were made. Names are unique and not blank.
  // Kept on this device only, as every preference is.
  std::vector<ExportProfile> export_profiles;
  // Spell checking: on or off, the dictionaries chosen (tags such as "en-GB"; none chosen means
  // the system's language and American English, see core/editor/spelling.h), and the writer's
  // own words, which every dictionary accepts. Kept on this device only.
  bool spellcheck_enabled = true;
  std::vector<std::string> spellcheck_languages;
  std::vector<std::string> personal_dictionary;
  // Grammar and style checking in the editor, and the checker's rules the writer switched off
  // (rule names, each at most 100 characters, at most 1,000 of them, no name twice).
  bool grammar_checking = true;
  std::vector<std::string> grammar_rules_off;
};

inline constexpr const char* kAppSettingsKey = "app_settings";

// Every known key, in the stored order.
extern const std::vector<const char*> kAppSettingsKeys;

// The defaults as JSON, the keys in order.
Json defaultAppSettingsJson();
Json exportSettingsToJson(const ExportSettings& s);
Json appSettingsToJson(const AppSettings& s);
// Lenient typed view of an export object, as `appSettingsFromJson` reads `exportSettings`.
ExportSettings exportSettingsFromJson(const Json& e);
// Lenient typed view: a key that is absent or of the wrong type reads as its default, except
// nested export switches, where an absent switch reads as off.
AppSettings appSettingsFromJson(const Json& j);

class SettingsStore {
 public:
  SettingsStore(KeyValueRepository& repo, EventSink& events);

  // Every key held (the known ones, then any unknown ones carried from the stored text).
  const Json& values() const { return values_; }
  AppSettings current() const { return appSettingsFromJson(values_); }
  bool loaded() const { return loaded_; }

  Json snapshot() const;

  void load();
  // Overlays the given keys (whole: a given `exportSettings` or `export_profiles` replaces the
  // stored one) and stores the known keys of the result. Unknown keys are ignored; a value of the
  // wrong kind (a theme that is not one of the three, a negative goal, a saved set without a name
  // or with a name already taken, a language that is not a tag, a dictionary word with a space…)
  // is refused with Error::invalidArgument and nothing changes. Repeated languages and words are
  // kept once, in the order first given.
  // Memory changes only once the write succeeded.
  void update(const Json& partial);

 private:
  KeyValueRepository& repo_;
  EventSink& events_;
  Json values_;
  bool loaded_ = false;
};

}  // namespace velnor
