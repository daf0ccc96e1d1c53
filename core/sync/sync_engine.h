#pragma once
// One sync engine per signed-in session: a cycle pushes every pending row, pulls every change
// since the checkpoint, hands conflicts to the writer and otherwise applies the pulled rows,
// records the checkpoint, acknowledges the pushed rows and moves the checkpoint last.
//
// Threads: `sync` and `resolveConflicts` block on the network; call them from the sync thread.
// Cycles never overlap: one running mark is shared by every engine of the application.
#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "core/store/library_store.h"
#include "core/sync/sync_client.h"
#include "core/sync/sync_context.h"
#include "core/sync/sync_types.h"

namespace velnor::sync {

inline constexpr int kSyncIntervalMs = 30'000;

struct CycleResult {
  // "syncing" (skipped), "conflict", "success", "error", "offline" or "update_required" (the
  // service asks for a newer version; nothing was pushed)
  std::string status;
  int pushed = 0;
  int pulled = 0;
  std::vector<SyncConflict> conflicts;
};

// The device id (made once per database) and the one-time full re-pull. Store thread.
std::string prepareDevice(StoreContext& store, KeyValueFile& state, const Logger& log);

class SyncEngine {
 public:
  SyncEngine(SyncContext& ctx, std::string deviceId, SyncClient::Refresher refreshAuth,
             std::atomic<bool>& running);

  CycleResult sync();
  // Sends the choices, then writes them locally and keeps the side not chosen
  // (core/sync/conflict_archive.h); throws when the request fails (nothing local is written
  // then). Settled conflicts leave the SyncStore's list. When the cloud row changed since a
  // conflict was shown, the service takes none of them: those conflicts stay, now showing the
  // new cloud version, and their ids are returned (the writer is asked again).
  std::vector<std::string> resolveConflicts(const std::vector<ConflictResolution>& resolutions);

  const std::string& deviceId() const { return deviceId_; }

 private:
  // One cycle, phase by phase; each phase reads what the earlier ones left in the cycle.
  struct Cycle;
  // The checkpoint to pull from, whether that is a full pull, whether pushing is allowed.
  void prepare(Cycle& cycle);
  // The pending rows, in pieces on the store's thread (none while the service asks for a newer
  // version).
  void collect(Cycle& cycle);
  // Sends them in one push while they fit the push bound, else in several, each acknowledged
  // before the next goes (a cycle stopped between pushes sends only the rest again); notes what
  // the service reported in conflict and failed.
  void push(Cycle& cycle);
  void pull(Cycle& cycle);
  // A conflicting pushed row with its pulled counterpart; the cycle stops when there are any.
  std::vector<SyncConflict> pairConflicts(const Cycle& cycle) const;
  CycleResult stopForConflicts(const Cycle& cycle, std::vector<SyncConflict> conflicts);
  // Writes the pulled rows that are not in conflict, in pieces, and records the checkpoint in
  // the database.
  void apply(Cycle& cycle);
  // Marks "synced" the pushed rows the service took, from the first not yet marked.
  void acknowledge(Cycle& cycle);
  // Moves the checkpoint of the next pull, last, unless a full pull must be repeated.
  void moveCheckpoint(Cycle& cycle);
  CycleResult finish(Cycle& cycle);
  CycleResult failed(const std::exception& error);
  // Shows the conflicts of `changed` again with the cloud rows as the service now holds them.
  std::vector<std::string> raiseAgain(const std::vector<SyncChange>& changed);

  void setStatus(const std::string& status);
  // Brings the library's memory and the page up to these rows; a failure is logged, not thrown
  // (the rows are written; the next load shows them). Store thread.
  void reloadLibrary(StoreContext& s, const LibraryStore::RowIds& rows);

  SyncContext& ctx_;
  std::string deviceId_;
  SyncClient client_;
  std::atomic<bool>& running_;
};

}  // namespace velnor::sync
