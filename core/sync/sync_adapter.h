#pragma once
// The local-store side of sync: the rows waiting to be pushed, the writing of pulled rows, the
// checkpoint record and the acknowledgement of pushed rows.
//
// Edits made while a cycle is away on the network are never lost: a pulled change does not
// overwrite a row that changed locally after the cycle collected its changes (nor a scene the
// editor holds unconfirmed text for), and a pushed row is acknowledged only while it still holds
// the `updated_at` that was pushed. Such rows stay "pending_push" and go out with the next cycle.
//
// The tables and columns are the catalogue's synchronised ones (core/store/synced_schema.h): a
// pushed row carries every column of its table, in the table's column order, and a pulled row
// sets only columns of its table.
//
// Not thread-safe: run on the store's thread. The context must outlive the adapter.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/sync/sync_types.h"

namespace velnor {
class StoreContext;
}

namespace velnor::sync {

// The seven synchronised tables, in the order pending rows are collected.
const std::vector<std::string>& syncedTables();

// What a cycle knew when it collected its changes, and what it must leave alone.
struct ApplyGuard {
  std::map<std::string, std::string> collected;  // id -> updated_at as pushed
  std::set<std::string> held;                    // scenes with unconfirmed text in the editor
};

// A row as it was pushed: its table and the `updated_at` it carried.
struct PushedRow {
  std::string table;
  std::string updatedAt;
};

struct ApplyOutcome {
  int applied = 0;
  int failed = 0;
  std::vector<std::string> kept;   // ids left as they were because of the guard
  std::set<std::string> chapters;  // chapters whose totals pulled scenes changed
};

// Where a collection in pieces stands: the table being read and the last row read there.
struct PendingCursor {
  size_t table = 0;
  int64_t afterRow = 0;
  // Leave out a column added after the first schema while it holds the default it was added
  // with: set when the next pull is a full one, which brings the service's value for it (see
  // core/store/synced_schema.h).
  bool leaveOutAddedDefaults = false;
  // Tables whose rows are not collected at all: added after the first schema and not announced
  // by the service (an older service refuses a whole push naming a table it does not know).
  std::set<std::string> leaveOut;
  bool done() const;
};

class SyncAdapter {
 public:
  using Logger = std::function<void(const std::string&)>;
  SyncAdapter(StoreContext& store, Logger log);

  // Every pending row, with its data both as text and as a tree.
  std::vector<SyncChange> getPendingChanges();
  // Appends up to `maxRows` more pending rows to `out`, in table order, and moves the cursor.
  // A long cycle collects in such pieces so the store's other work is served between them.
  // The rows' data comes as JSON text only (`SyncChange::dataText`).
  void collectPending(PendingCursor& cursor, std::vector<SyncChange>& out, size_t maxRows);

  // One transaction for the whole list; a change that fails is counted, logged and skipped.
  // Chapter totals touched by pulled scenes are recomputed.
  ApplyOutcome applyServerChanges(const std::vector<SyncChange>& changes,
                                  const ApplyGuard& guard = {});
  // The same in pieces: `applyPiece` writes [first, last) in one transaction of its own, adding
  // to `outcome`; `recountChapters` then fixes the totals of `outcome.chapters` once. The guard
  // is read against the rows as they are when each piece runs, so a writer's edit made between
  // two pieces is left alone like any other local change.
  void applyPiece(std::vector<SyncChange>::const_iterator first,
                  std::vector<SyncChange>::const_iterator last, const ApplyGuard& guard,
                  ApplyOutcome& outcome);
  void recountChapters(const std::set<std::string>& chapters);
  void logFailures(const ApplyOutcome& outcome, size_t total);

  void updateCheckpoint(const std::string& checkpoint);
  // Marks each row "synced" with `server_updated_at` = `updated_at`, only while its `updated_at`
  // is still the given one. Never fails; returns how many rows were marked.
  int markAsSynced(const std::map<std::string, PushedRow>& rowsById);
  // The same for [first, last) of such rows, in one transaction.
  using MarkList = std::vector<std::pair<std::string, PushedRow>>;
  int markAsSynced(MarkList::const_iterator first, MarkList::const_iterator last);

 private:
  bool applyOne(const SyncChange& change, const ApplyGuard& guard, ApplyOutcome& outcome);

  StoreContext& store_;
  Logger log_;
};

}  // namespace velnor::sync
