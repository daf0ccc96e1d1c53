#pragma once
// Holds the one sync engine of the application and follows the account: whenever the signed-in
// user's id or the access token changes, the current engine is discarded and, when both are
// present, a new one starts (a cycle at once, then the periodic timer).
//
// Threads: every method runs on the sync thread, one at a time, except `noteAuthChange`, which
// any thread may call to mark that a newer change is on its way (a start-up in progress for
// older values is then cancelled).
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/account_service.h"
#include "core/sync/sync_engine.h"

namespace velnor::sync {

class SyncController {
 public:
  // `setTimer(true)` (re)starts the periodic cycle, `setTimer(false)` stops it.
  SyncController(SyncContext& ctx, AccountService& account, std::function<void(bool)> setTimer);

  void noteAuthChange() { ++generation_; }
  void authChanged();
  // One cycle on the current engine; status "idle" when there is none.
  CycleResult syncNow();
  // Forwards to the current engine; throws when there is none or the request fails.
  // The ids of the conflicts raised again (SyncEngine::resolveConflicts).
  std::vector<std::string> resolveConflicts(const std::vector<ConflictResolution>& resolutions);
  // The writer's choice ("local" or "server") for one conflict of the SyncStore's list. False
  // when the cloud version changed since it was shown: the conflict stays, with the new cloud
  // version, for the writer to decide again.
  bool resolveConflict(const std::string& id, const std::string& winner);
  // "Keep both" for a scene in conflict: keeps this device's version through `resolveConflict`,
  // then adds the other device's version as a new scene right after it (core/sync/keep_both.h).
  // Returns the new scene's id, or nothing when the resolve left the conflict open (the service
  // asked again with newer text). Throws Error::invalidArgument for a row that is not a scene,
  // Error::notFound for a conflict no longer open, and whatever the resolve throws.
  std::optional<std::string> keepBoth(const std::string& id);

  bool hasEngine() const { return engine_ != nullptr; }

 private:
  SyncContext& ctx_;
  AccountService& account_;
  std::function<void(bool)> setTimer_;
  std::unique_ptr<SyncEngine> engine_;
  std::atomic<bool> running_{false};
  std::atomic<unsigned long> generation_{0};
  bool seen_ = false;
  std::optional<std::string> lastUser_;
  std::optional<std::string> lastToken_;
};

}  // namespace velnor::sync
