#pragma once
// The local store in one object: the database "velnor.db" in a data folder, its repositories,
// the shared stores (library, story bible, settings, sync) and the writing statistics. The
// host and the command line each build one.
//
// The database opens lazily, on the first data operation or the first call to `database()`;
// a failed open (folder not writable, a migration that fails or does not match the ledger)
// throws and is tried again by the next call.
//
// Not thread-safe: one thread at a time (the host's core worker). The clock, random source
// and event sink must outlive the context; everything returned by reference lives as long as
// the context.
#include <filesystem>
#include <memory>

namespace velnor {

class Clock;
class Database;
class EventSink;
class KeyValueRepository;
class LibraryStore;
class ManuscriptRepository;
class RandomSource;
class SettingsStore;
class SnapshotRepository;
class StoryBibleRepository;
class StoryBibleStore;
class SyncStore;
class WritingSessionRepository;
class WritingStats;

inline constexpr const char* kDatabaseFileName = "velnor.db";

class StoreContext {
 public:
  StoreContext(std::filesystem::path dataDir, Clock& clock, RandomSource& random,
               EventSink& events);
  ~StoreContext();
  StoreContext(const StoreContext&) = delete;
  StoreContext& operator=(const StoreContext&) = delete;

  // VELNOR_DATA_DIR when set; otherwise $XDG_CONFIG_HOME (or ~/.config) followed by the
  // application identifier.
  static std::filesystem::path defaultDataDir();

  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::filesystem::path databaseFile() const { return dataDir_ / kDatabaseFileName; }

  // Opens the database when needed (throws on failure) and returns it.
  Database& database();

  LibraryStore& library();
  StoryBibleStore& bible();
  SettingsStore& settings();
  SyncStore& sync();
  WritingStats& stats();

  ManuscriptRepository& manuscript();
  SnapshotRepository& snapshots();
  WritingSessionRepository& sessions();
  StoryBibleRepository& storyBible();
  KeyValueRepository& keyValue();

  Clock& clock() { return clock_; }
  RandomSource& random() { return random_; }
  EventSink& events() { return events_; }

 private:
  std::filesystem::path dataDir_;
  Clock& clock_;
  RandomSource& random_;
  EventSink& events_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<ManuscriptRepository> manuscript_;
  std::unique_ptr<SnapshotRepository> snapshots_;
  std::unique_ptr<WritingSessionRepository> sessions_;
  std::unique_ptr<StoryBibleRepository> storyBible_;
  std::unique_ptr<KeyValueRepository> keyValue_;
  std::unique_ptr<LibraryStore> library_;
  std::unique_ptr<StoryBibleStore> bible_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SyncStore> sync_;
  std::unique_ptr<WritingStats> stats_;
};

}  // namespace velnor
