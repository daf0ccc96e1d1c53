#include "core/sync/sync_engine.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <span>

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/key_value_repository.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/store/synced_schema.h"
#include "core/sync/conflict_archive.h"
#include "core/sync/key_value_file.h"
#include "core/sync/sync_adapter.h"

namespace velnor::sync {

std::string describeToken(const std::optional<std::string>& token) {
  if (!token) return "null";
  return "present(" + std::to_string(token->size()) + " chars)";
}

namespace {

// Sizes the pieces of a cycle's store work from what the last piece took: about 10 ms each,
// whatever the machine, and never more than `most` rows. A trip onto the store's thread costs a
// hand-over between threads, which on a busy machine is not free, so pieces are not made smaller
// than they need to be.
class PieceSizer {
 public:
  explicit PieceSizer(size_t most)
      : most_(std::max<size_t>(1, most)), rows_(std::min<size_t>(most_, 64)) {}
  size_t rows() const { return rows_; }

  template <class F>
  void run(F&& piece) {
    auto start = std::chrono::steady_clock::now();
    piece();
    double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double scale = took > 0 ? std::clamp(kTargetMs / took, 0.25, 4.0) : 4.0;
    rows_ = std::clamp<size_t>(static_cast<size_t>(static_cast<double>(rows_) * scale), 1, most_);
  }

 private:
  static constexpr double kTargetMs = 10.0;
  size_t most_;
  size_t rows_;
};

bool hasAddedColumns(const std::string& table) {
  const SyncedTable* t = findSyncedTable(table);
  if (!t) return false;
  for (const auto& c : t->columns)
    if (c.addedIn > 1) return true;
  return false;
}

// Held rows sent to the page per trip once a pull is in memory.
constexpr size_t kPublishedRows = 2000;
// Chapters whose totals are counted again in one trip after a pull.
constexpr size_t kRecountedChapters = 50;

// Adds the library's rows among [first, last) to `rows`, by table; returns how many.
size_t addLibraryRows(LibraryStore::RowIds& rows, std::vector<SyncChange>::const_iterator first,
                      std::vector<SyncChange>::const_iterator last) {
  size_t added = 0;
  for (auto it = first; it != last; ++it) {
    auto* list = it->table == "scenes"     ? &rows.scenes
                 : it->table == "chapters" ? &rows.chapters
                 : it->table == "parts"    ? &rows.parts
                 : it->table == "stories"  ? &rows.stories
                                           : nullptr;
    if (!list) continue;
    list->push_back(it->id);
    ++added;
  }
  return added;
}

// Where a cycle's time goes, for the log line of a cycle that moved rows.
class PhaseLog {
 public:
  // Ends the phase called `name`, begun where the last one ended.
  void end(const char* name) {
    auto now = std::chrono::steady_clock::now();
    text_ += (text_.empty() ? "" : ", ") + std::string(name) + " " +
             std::to_string(
                 std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count()) +
             " ms";
    start_ = now;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The library's reloaded rows, held from the page while a cycle applies a pull and released
// once, at the end or when the cycle fails.
struct HeldRows {
  SyncContext& ctx;
  bool released = false;
  void release() {
    if (released) return;
    released = true;
    ctx.onStore([](StoreContext& s) { s.library().holdReloadedRows(false); });
    // A failure leaves the rest held; they go out after the next cycle's pull.
    for (size_t left = 1; left > 0;)
      left = ctx.onStore([this](StoreContext& s) -> size_t {
        try {
          return s.library().publishHeldRows(kPublishedRows);
        } catch (const std::exception& e) {
          ctx.info(std::string("[sync-engine] library reload failed: ") + e.what());
          return 0;
        }
      });
  }
  ~HeldRows() {
    try {
      release();
    } catch (const std::exception&) {
    }
  }
};

}  // namespace

void SyncEngine::reloadLibrary(StoreContext& s, const LibraryStore::RowIds& rows) {
  try {
    s.library().reloadRows(rows);
  } catch (const std::exception& e) {
    ctx_.info(std::string("[sync-engine] library reload failed: ") + e.what());
  }
}

std::string prepareDevice(StoreContext& store, KeyValueFile& state, const Logger& log) {
  auto& kv = store.keyValue();
  std::string deviceId = kv.getSetting("sync_device_id").value_or("");
  if (deviceId.empty()) {
    deviceId = newId(store.random());
    kv.setSetting("sync_device_id", deviceId);
  }
  if (kv.getSetting(kFullRepullFlag).value_or("").empty()) {
    state.remove(checkpointKey(deviceId));
    kv.setSetting(kFullRepullFlag, "1");
    if (log) log("[sync-engine] schema-alignment re-pull: cleared checkpoint for full re-pull");
  }
  return deviceId;
}

SyncEngine::SyncEngine(SyncContext& ctx, std::string deviceId, SyncClient::Refresher refreshAuth,
                       std::atomic<bool>& running)
    : ctx_(ctx),
      deviceId_(std::move(deviceId)),
      client_(
          ctx.transport, ctx.baseUrl,
          [&ctx] { return ctx.onStore([](StoreContext& s) { return s.sync().accessToken(); }); },
          std::move(refreshAuth), ctx.minimum),
      running_(running) {}

void SyncEngine::setStatus(const std::string& status) {
  ctx_.info("[sync-engine] status → " + status);
  ctx_.onStore([&](StoreContext& s) { s.sync().setStatus(status); });
}

// What the phases of one cycle share, from the checkpoint it starts from to the rows it
// acknowledges.
struct SyncEngine::Cycle {
  explicit Cycle(SyncContext& ctx) : adapter(*ctx.store, ctx.log), sizer(ctx.pieceRows) {}

  SyncAdapter adapter;
  PieceSizer sizer;
  PhaseLog phases;
  // None: this cycle pulls from the epoch.
  std::optional<std::string> storedCheckpoint;
  // A full pull brings the service's value of every column, so until then a column this device
  // may hold only as its default is left out of pushes (core/store/synced_schema.h).
  bool fullPull = false;
  // A device older than the service asks for pushes nothing; its rows stay pending.
  bool tooOld = false;
  std::vector<SyncChange> pending;
  // The pending rows before `pushedUpTo` have gone to the service, those before `markedUpTo`
  // are marked "synced" already (a cycle of several pushes).
  size_t pushedUpTo = 0;
  size_t markedUpTo = 0;
  PushResult pushed;
  std::set<std::string> conflictIds;
  std::set<std::string> failedIds;
  PullResult pulled;
  size_t pulledCount = 0;
  // The pulled changes that are not in conflict, moved out of `pulled`.
  std::vector<SyncChange> toApply;
  ApplyOutcome outcome;
  // The pushed rows the service took.
  std::map<std::string, PushedRow> acknowledged;
};

CycleResult SyncEngine::sync() {
  bool expected = false;
  if (!running_.compare_exchange_strong(expected, true)) return {"syncing", 0, 0, {}};
  struct Release {
    std::atomic<bool>& mark;
    ~Release() { mark = false; }
  } release{running_};

  setStatus("syncing");
  Cycle cycle(ctx_);
  try {
    prepare(cycle);
    collect(cycle);
    cycle.phases.end("collect");
    push(cycle);
    cycle.phases.end("push");
    pull(cycle);
    cycle.phases.end("pull");
    if (std::vector<SyncConflict> conflicts = pairConflicts(cycle); !conflicts.empty())
      return stopForConflicts(cycle, std::move(conflicts));
    apply(cycle);
    cycle.phases.end("apply");
    acknowledge(cycle);
    moveCheckpoint(cycle);
    cycle.phases.end("acknowledge");
    return finish(cycle);
  } catch (const std::exception& e) {
    return failed(e);
  }
}

void SyncEngine::prepare(Cycle& cycle) {
  cycle.storedCheckpoint = ctx_.state->get(checkpointKey(deviceId_));
  // A stored checkpoint that is no longer usable means the beginning, as none does.
  if (cycle.storedCheckpoint && usableCheckpoint(*cycle.storedCheckpoint) == kEpochCheckpoint)
    cycle.storedCheckpoint.reset();
  cycle.fullPull = !cycle.storedCheckpoint;
  cycle.tooOld = isBelowMinimum(ctx_.clientVersion, ctx_.minimum->value());
}

void SyncEngine::collect(Cycle& cycle) {
  if (cycle.tooOld) {
    ctx_.info(std::string("[sync-engine] ") + kUpdateToSyncText + ": the service asks for " +
              ctx_.minimum->value() + " or later; nothing is pushed from " + ctx_.clientVersion);
    return;
  }
  PendingCursor cursor;
  cursor.leaveOutAddedDefaults = cycle.fullPull;
  cursor.leaveOut = ctx_.minimum->unannouncedTables();
  while (!cursor.done())
    ctx_.onStore([&](StoreContext&) {
      cycle.sizer.run(
          [&] { cycle.adapter.collectPending(cursor, cycle.pending, cycle.sizer.rows()); });
    });
  ctx_.onStore([&](StoreContext& s) {
    s.sync().setPendingCount(static_cast<int64_t>(cycle.pending.size()));
  });
}

void SyncEngine::push(Cycle& cycle) {
  const std::vector<size_t> ends =
      pushEnds(cycle.pending, ctx_.pushBytes ? ctx_.pushBytes : kMaxPushBytes);
  size_t begin = 0;
  for (size_t end : ends) {
    std::span<const SyncChange> part(cycle.pending.data() + begin, end - begin);
    PushResult r = client_.pushPart(deviceId_, part, ctx_.clientVersion);
    if (!r.failed.empty()) ctx_.info("[sync] server reported push failures: " + r.failed.dump());
    cycle.conflictIds.insert(r.conflicts.begin(), r.conflicts.end());
    for (const auto& f : r.failed)
      if (f.is_object() && f.contains("id") && f["id"].is_string())
        cycle.failedIds.insert(f["id"].get<std::string>());
    cycle.pushed.conflicts.insert(cycle.pushed.conflicts.end(), r.conflicts.begin(),
                                  r.conflicts.end());
    for (auto& f : r.failed) cycle.pushed.failed.push_back(std::move(f));
    begin = cycle.pushedUpTo = end;
    // The service holds these rows now: marked before the next push, so a cycle stopped later
    // (a kill, the network) does not send them again. The last push's rows wait for the end of
    // the cycle, as a single push's do.
    if (end < cycle.pending.size()) acknowledge(cycle);
  }
  if (ends.size() > 1)
    ctx_.info("[sync-engine] pushed " + std::to_string(cycle.pending.size()) + " rows in " +
              std::to_string(ends.size()) + " pushes");
}

void SyncEngine::pull(Cycle& cycle) {
  cycle.pulled = client_.pull(deviceId_, cycle.storedCheckpoint.value_or(kEpochCheckpoint));
  cycle.pulledCount = cycle.pulled.changes.size();
}

std::vector<SyncConflict> SyncEngine::pairConflicts(const Cycle& cycle) const {
  std::map<std::string, const SyncChange*> pendingById, pulledById;
  for (const auto& c : cycle.pending) pendingById[c.id] = &c;
  for (const auto& c : cycle.pulled.changes) pulledById[c.id] = &c;
  std::vector<SyncConflict> conflicts;
  for (const auto& id : cycle.pushed.conflicts) {
    auto local = pendingById.find(id);
    auto remote = pulledById.find(id);
    if (local == pendingById.end() || remote == pulledById.end()) continue;
    conflicts.push_back({local->second->table, id, dataOf(*local->second), remote->second->data});
  }
  return conflicts;
}

CycleResult SyncEngine::stopForConflicts(const Cycle& cycle, std::vector<SyncConflict> conflicts) {
  setStatus("conflict");
  Json list = Json::array();
  for (const auto& c : conflicts) list.push_back(toJson(c));
  ctx_.onStore([&](StoreContext& s) { s.sync().setConflicts(list); });
  return {"conflict", static_cast<int>(cycle.pending.size()), static_cast<int>(cycle.pulledCount),
          std::move(conflicts)};
}

void SyncEngine::apply(Cycle& cycle) {
  // Moved, not copied: the pairing is done with the pulled list.
  cycle.toApply.reserve(cycle.pulled.changes.size());
  for (auto& c : cycle.pulled.changes)
    if (!cycle.conflictIds.count(c.id)) cycle.toApply.push_back(std::move(c));

  // Only rows the service took may be overwritten by what it sends back; a row whose push
  // failed (or that was never pushed) keeps this device's version and stays pending.
  ApplyGuard guard;
  for (const auto& c : cycle.pending)
    if (!cycle.failedIds.count(c.id)) guard.collected[c.id] = c.updatedAt;

  // The store's work in pieces, each its own transaction and trip onto the store's thread; the
  // writer's calls are served between them. Each piece checks the rows as they are then, so an
  // edit made between pieces is kept like one made while the cycle was on the network.
  // The library follows the pulled rows in batches, each reading only those rows: no trip
  // reads the whole library. The page hears of them once they are all in memory, not once per
  // batch (each batch would redraw the library, which competes with the cycle for the
  // processor); held until the end whatever happens, so the page never misses them.
  HeldRows held{ctx_};
  ctx_.onStore([](StoreContext& s) { s.library().holdReloadedRows(true); });
  LibraryStore::RowIds batch;
  size_t batched = 0;
  auto reloadBatch = [&](StoreContext& s) {
    reloadLibrary(s, batch);
    batch = {};
    batched = 0;
  };
  ApplyOutcome& outcome = cycle.outcome;
  const std::vector<SyncChange>& toApply = cycle.toApply;
  for (size_t at = 0, end; at < toApply.size(); at = end) {
    if (ctx_.heldScenes) guard.held = ctx_.heldScenes();
    end = std::min(toApply.size(), at + cycle.sizer.rows());
    auto first = toApply.cbegin() + static_cast<std::ptrdiff_t>(at);
    auto last = toApply.cbegin() + static_cast<std::ptrdiff_t>(end);
    int before = outcome.applied;
    ctx_.onStore([&](StoreContext&) {
      cycle.sizer.run([&] { cycle.adapter.applyPiece(first, last, guard, outcome); });
    });
    if (outcome.applied == before) continue;
    batched += addLibraryRows(batch, first, last);
    // A trip of its own: reading a batch into a large library takes about as long as a piece,
    // and the two in one trip would keep the writer's calls waiting twice as long.
    if (batched >= ctx_.libraryBatchRows) ctx_.onStore([&](StoreContext& s) { reloadBatch(s); });
  }
  if (batched > 0) ctx_.onStore([&](StoreContext& s) { reloadBatch(s); });
  // The chapters' totals in pieces too: a first pull touches every chapter of the library.
  const std::vector<std::string> chapters(outcome.chapters.begin(), outcome.chapters.end());
  for (size_t at = 0, end; at < chapters.size(); at = end) {
    end = std::min(chapters.size(), at + kRecountedChapters);
    std::set<std::string> part(chapters.begin() + static_cast<std::ptrdiff_t>(at),
                               chapters.begin() + static_cast<std::ptrdiff_t>(end));
    ctx_.onStore([&](StoreContext&) { cycle.adapter.recountChapters(part); });
  }
  ctx_.onStore([&](StoreContext&) {
    cycle.adapter.logFailures(outcome, toApply.size());
    if (!outcome.kept.empty())
      ctx_.info("[sync-engine] kept " + std::to_string(outcome.kept.size()) +
                " rows changed here during the cycle; they go out next cycle");
    cycle.adapter.updateCheckpoint(cycle.pulled.checkpoint);
  });
  if (outcome.applied > 0) {
    ctx_.info("[sync-engine] pulled " + std::to_string(outcome.applied) +
              " changes — refreshing library");
    for (size_t at = 0, end; at < chapters.size(); at = end) {
      end = std::min(chapters.size(), at + ctx_.libraryBatchRows);
      LibraryStore::RowIds totals;
      totals.chapters.assign(chapters.begin() + static_cast<std::ptrdiff_t>(at),
                             chapters.begin() + static_cast<std::ptrdiff_t>(end));
      ctx_.onStore([&](StoreContext& s) { reloadLibrary(s, totals); });
    }
  }
  held.release();
}

void SyncEngine::acknowledge(Cycle& cycle) {
  // Only the rows pushed so far: in a cycle of several pushes this runs after each but the last.
  const size_t upTo = cycle.pushedUpTo;
  std::vector<std::pair<std::string, PushedRow>> toMark;
  // Acknowledged in the order the rows were collected (table, then rowid): each piece then
  // rewrites neighbouring pages once, where id order would scatter it over the whole table.
  for (size_t i = cycle.markedUpTo; i < upTo; ++i) {
    const SyncChange& c = cycle.pending[i];
    if (cycle.conflictIds.count(c.id) || cycle.failedIds.count(c.id)) continue;
    auto it = cycle.acknowledged.insert_or_assign(c.id, PushedRow{c.table, c.updatedAt}).first;
    toMark.emplace_back(*it);
  }
  cycle.markedUpTo = upTo;
  for (size_t at = 0, end; at < toMark.size(); at = end) {
    end = std::min(toMark.size(), at + cycle.sizer.rows());
    auto first = toMark.cbegin() + static_cast<std::ptrdiff_t>(at);
    auto last = toMark.cbegin() + static_cast<std::ptrdiff_t>(end);
    ctx_.onStore(
        [&](StoreContext&) { cycle.sizer.run([&] { cycle.adapter.markAsSynced(first, last); }); });
  }
}

void SyncEngine::moveCheckpoint(Cycle& cycle) {
  // A row of a table with later columns that this full pull had to leave alone (changed here
  // meanwhile) has not received the service's values: the next cycle pulls in full again.
  bool pullAgain = false;
  if (cycle.fullPull && !cycle.tooOld && !cycle.outcome.kept.empty()) {
    std::set<std::string> kept(cycle.outcome.kept.begin(), cycle.outcome.kept.end());
    for (const auto& c : cycle.toApply)
      if (kept.count(c.id) && hasAddedColumns(c.table)) pullAgain = true;
  }
  if (pullAgain)
    ctx_.info(
        "[sync-engine] rows changed here during the full pull; the next pull is a full one too");
  else
    ctx_.state->set(checkpointKey(deviceId_), cycle.pulled.checkpoint);
}

CycleResult SyncEngine::finish(Cycle& cycle) {
  if (!cycle.pending.empty() || cycle.pulledCount > 0)
    ctx_.info("[sync-engine] cycle of " + std::to_string(cycle.pending.size()) + " pushed and " +
              std::to_string(cycle.pulledCount) + " pulled: " + cycle.phases.text());
  const int acknowledged = static_cast<int>(cycle.acknowledged.size());
  const int pulled = static_cast<int>(cycle.pulledCount);
  // What the service announced during this cycle counts too.
  if (isBelowMinimum(ctx_.clientVersion, ctx_.minimum->value())) {
    setStatus("update_required");
    return {"update_required", acknowledged, pulled, {}};
  }
  bool someFailed = !cycle.failedIds.empty();
  setStatus(someFailed ? "error" : "synced");
  if (!someFailed)
    ctx_.onStore([&](StoreContext& s) { s.sync().setLastSyncedAt(nowIso(s.clock())); });
  return {someFailed ? "error" : "success", acknowledged, pulled, {}};
}

CycleResult SyncEngine::failed(const std::exception& e) {
  const auto* err = dynamic_cast<const Error*>(&e);
  bool offline = (err && err->kind() == Error::Kind::Network) ||
                 (ctx_.platformOffline && ctx_.platformOffline());
  ctx_.info(std::string("[sync-engine] sync failed: ") + e.what());
  // A push the service refused for this version: the refusal announced the minimum.
  std::string status = offline ? "offline"
                       : isBelowMinimum(ctx_.clientVersion, ctx_.minimum->value())
                           ? "update_required"
                           : "error";
  try {
    setStatus(status);
  } catch (const std::exception&) {
  }
  return {status, 0, 0, {}};
}

std::vector<std::string> SyncEngine::resolveConflicts(
    const std::vector<ConflictResolution>& resolutions) {
  if (resolutions.empty()) return {};
  std::vector<SyncChange> changed = client_.resolve(deviceId_, resolutions, ctx_.clientVersion);
  if (!changed.empty()) return raiseAgain(changed);

  std::vector<SyncChange> serverWins;
  ApplyGuard guard;
  std::map<std::string, PushedRow> localWins;
  std::string now = ctx_.onStore([](StoreContext& s) { return nowIso(s.clock()); });
  for (const auto& r : resolutions) {
    // The row as it was when the conflict was found: an edit made while the dialog waited keeps
    // the row pending, and it goes out with the next cycle.
    std::string sentAt =
        r.localData.is_object() && r.localData.value("updated_at", Json()).is_string()
            ? r.localData["updated_at"].get<std::string>()
            : "";
    if (r.winner == "server" && r.serverData.is_object()) {
      Json at = r.serverData.value("updated_at", Json());
      serverWins.push_back(
          {r.table, "update", r.id, r.serverData, at.is_string() ? at.get<std::string>() : now});
      guard.collected[r.id] = sentAt;
    } else if (r.winner == "local") {
      localWins[r.id] = {r.table, sentAt};
    }
  }
  SyncAdapter adapter(*ctx_.store, ctx_.log);
  ctx_.onStore([&](StoreContext& s) {
    // The side not chosen is kept first: once the chosen one is written it is nowhere else.
    s.database().transaction([&] {
      for (const auto& r : resolutions) keepVersionNotChosen(s, r);
    });
    ApplyOutcome outcome = adapter.applyServerChanges(serverWins, guard);
    adapter.markAsSynced(localWins);
    if (outcome.applied > 0) {
      LibraryStore::RowIds rows;
      addLibraryRows(rows, serverWins.cbegin(), serverWins.cend());
      rows.chapters.insert(rows.chapters.end(), outcome.chapters.begin(), outcome.chapters.end());
      reloadLibrary(s, rows);
    }
    Json remaining = Json::array();
    for (const auto& c : s.sync().conflicts()) {
      bool settled = false;
      for (const auto& r : resolutions) settled = settled || c.value("id", "") == r.id;
      if (!settled) remaining.push_back(c);
    }
    s.sync().setConflicts(remaining);
  });
  return {};
}

std::vector<std::string> SyncEngine::raiseAgain(const std::vector<SyncChange>& changed) {
  std::vector<std::string> ids;
  ctx_.onStore([&](StoreContext& s) {
    Json list = s.sync().conflicts();
    for (const SyncChange& c : changed) {
      ids.push_back(c.id);
      for (auto& conflict : list)
        if (conflict.value("id", "") == c.id) conflict["serverVersion"] = dataOf(c);
    }
    s.sync().setConflicts(list);
  });
  ctx_.info("[sync-conflict] the cloud version changed meanwhile; asked again about " +
            std::to_string(ids.size()) + " conflict(s)");
  return ids;
}

}  // namespace velnor::sync
