/*
 * Builds the database object, the repositories over it and the stores over those, and hands them
 * out by reference. Construction runs from the bottom up because each layer keeps using the one
 * below. Members are destroyed in reverse order of declaration, so the database goes last. Opening
 * the file is left to database().
 */
#include "core/store/store_context.h"

#include <cstdlib>

#include "core/base/app_info.h"
#include "core/stats/writing_stats.h"
#include "core/store/database.h"
#include "core/store/key_value_repository.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/session_repository.h"
#include "core/store/settings_store.h"
#include "core/store/snapshot_repository.h"
#include "core/store/story_bible_repository.h"
#include "core/store/story_bible_store.h"
#include "core/store/sync_store.h"

namespace velnor {

StoreContext::StoreContext(std::filesystem::path dataDir, Clock& clock, RandomSource& random,
                           EventSink& events)
    : dataDir_(std::move(dataDir)), clock_(clock), random_(random), events_(events) {
  // Reads the member dataDir_, since the parameter has already been moved from.
  db_ = std::make_unique<Database>(dataDir_ / kDatabaseFileName, clock_);
  manuscript_ = std::make_unique<ManuscriptRepository>(*db_, clock_, random_);
  snapshots_ = std::make_unique<SnapshotRepository>(*db_, clock_, random_);
  sessions_ = std::make_unique<WritingSessionRepository>(*db_, clock_, random_);
  storyBible_ = std::make_unique<StoryBibleRepository>(*db_, clock_, random_);
  keyValue_ = std::make_unique<KeyValueRepository>(*db_);
  // The stores dereference the repository pointers, so the repositories must be created before
  // this point.
  library_ = std::make_unique<LibraryStore>(*manuscript_, *db_, events_);
  bible_ = std::make_unique<StoryBibleStore>(*storyBible_, events_);
  settings_ = std::make_unique<SettingsStore>(*keyValue_, events_);
  sync_ = std::make_unique<SyncStore>(events_);
  // The conflict dialog names a scene's chapter and story, deleted ones included.
  sync_->setTitleLookup(
      [this](const std::string& table, const std::string& id) -> std::optional<std::string> {
        // A table name cannot be a bound parameter and is joined into the SQL text, so just these
        // two fixed names are let through.
        if (table != "stories" && table != "chapters") return std::nullopt;
        // A name is a help, not a need: a conflict is published without one sooner than lost.
        try {
          // Going through database() opens the file if needed. That can throw too, which is why it
          // stands inside the try.
          auto q = database().query("SELECT title FROM " + table + " WHERE id = ?1");
          q.bind(1, id);
          if (!q.step() || q.isNull(0)) return std::nullopt;
          return q.getText(0);
        } catch (const std::exception&) {
          return std::nullopt;
        }
      });
  stats_ = std::make_unique<WritingStats>(*sessions_, clock_);
}

// Defined here, where the owned types are complete; the header merely declares them, and
// unique_ptr needs the full type to delete.
StoreContext::~StoreContext() = default;

// A variable that is set but empty counts as unset. VELNOR_DATA_DIR is used as it stands, without
// the identifier. With just HOME=/home/u the result is /home/u/.config/ plus the identifier; with
// none of the three set, the current directory takes the place of .config.
std::filesystem::path StoreContext::defaultDataDir() {
  if (const char* dir = std::getenv("VELNOR_DATA_DIR"); dir && *dir) return dir;
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::filesystem::path(home) / ".config";
  } else {
    config = std::filesystem::current_path();
  }
  return config / appinfo::kIdentifier;
}

Database& StoreContext::database() {
  db_->open();
  return *db_;
}

// This accessor and those below return what the constructor built and do not open the database
// themselves.
LibraryStore& StoreContext::library() {
  return *library_;
}
StoryBibleStore& StoreContext::bible() {
  return *bible_;
}
SettingsStore& StoreContext::settings() {
  return *settings_;
}
SyncStore& StoreContext::sync() {
  return *sync_;
}
WritingStats& StoreContext::stats() {
  return *stats_;
}
ManuscriptRepository& StoreContext::manuscript() {
  return *manuscript_;
}
SnapshotRepository& StoreContext::snapshots() {
  return *snapshots_;
}
WritingSessionRepository& StoreContext::sessions() {
  return *sessions_;
}
StoryBibleRepository& StoreContext::storyBible() {
  return *storyBible_;
}
KeyValueRepository& StoreContext::keyValue() {
  return *keyValue_;
}

}  // namespace velnor
