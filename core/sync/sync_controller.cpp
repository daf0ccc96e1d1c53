/*
 * Turns account changes into the start and stop of one engine, and passes cycles and conflict
 * choices on to it. authChanged compares the stored user id and token with the last pair seen and
 * rebuilds the engine only when they differ. The conflict calls look a row up in the store's list,
 * send the choice through the engine, and read from the result whether the conflict is settled.
 */
#include "core/sync/sync_controller.h"

#include "core/base/error.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/sync/keep_both.h"

namespace velnor::sync {

SyncController::SyncController(SyncContext& ctx, AccountService& account,
                               std::function<void(bool)> setTimer)
    : ctx_(ctx), account_(account), setTimer_(std::move(setTimer)) {}

void SyncController::authChanged() {
  // Taken before the store is read, so a noteAuthChange at any later point makes the comparison
  // below fail and the new engine is dropped unstarted.
  unsigned long generation = generation_;
  struct Values {
    std::optional<std::string> user, token;
  };
  Values v = ctx_.onStore([](StoreContext& s) {
    Values out;
    const Json& user = s.sync().user();
    // An id that is not text is compared as its JSON text, so the number 42 becomes "42"; a user
    // without an id counts as no user.
    if (user.is_object() && user.contains("id"))
      out.user = user["id"].is_string() ? user["id"].get<std::string>() : user["id"].dump();
    out.token = s.sync().accessToken();
    return out;
  });
  // Without seen_, a first call while signed out would match the empty initial values and return
  // before the timer is stopped.
  if (seen_ && v.user == lastUser_ && v.token == lastToken_) return;
  seen_ = true;
  lastUser_ = v.user;
  lastToken_ = v.token;

  ctx_.info("[sync-engine] account changed. user: " + v.user.value_or("null") +
            " accessToken: " + describeToken(v.token));
  if (setTimer_) setTimer_(false);
  engine_.reset();
  if (!v.user || !v.token || v.token->empty()) {
    ctx_.info("[sync-engine] no user+token — engine NOT started");
    return;
  }
  try {
    ctx_.info("[sync-engine] initializing engine");
    std::string deviceId =
        ctx_.onStore([&](StoreContext& s) { return prepareDevice(s, *ctx_.state, ctx_.log); });
    // running_ belongs to the controller, so the mark that allows one cycle at a time outlasts any
    // single engine.
    auto engine = std::make_unique<SyncEngine>(
        ctx_, deviceId, [this] { return account_.refreshAuth(); }, running_);
    if (generation != generation_) {
      ctx_.info("[sync-engine] the account changed again before the engine could start");
      return;
    }
    ctx_.info("[sync-engine] starting engine (deviceId: " + deviceId +
              ", apiBaseUrl: " + ctx_.baseUrl + ")");
    engine_ = std::move(engine);
    if (setTimer_) setTimer_(true);
    engine_->sync();
  } catch (const std::exception& e) {
    ctx_.info(std::string("[sync-engine] the engine could not start: ") + e.what());
  }
}

CycleResult SyncController::syncNow() {
  if (!engine_) return {"idle", 0, 0, {}};
  return engine_->sync();
}

std::vector<std::string> SyncController::resolveConflicts(
    const std::vector<ConflictResolution>& resolutions) {
  if (!engine_) throw Error::invalidArgument("Sync is not running");
  return engine_->resolveConflicts(resolutions);
}

bool SyncController::resolveConflict(const std::string& id, const std::string& winner) {
  if (winner != "local" && winner != "server")
    throw Error::invalidArgument("A winner is \"local\" or \"server\"");
  // The list is copied out first, so the request made inside the loop does not occupy the store's
  // thread.
  Json conflicts = ctx_.onStore([](StoreContext& s) { return s.sync().conflicts(); });
  for (const auto& c : conflicts) {
    if (c.value("id", "") != id) continue;
    ConflictResolution r{id, c.value("table", ""), winner, c.value("localVersion", Json(nullptr)),
                         c.value("serverVersion", Json(nullptr))};
    try {
      // One choice was sent, so an empty answer means it was settled, and a returned id means the
      // conflict was raised again.
      return resolveConflicts({r}).empty();
    } catch (const std::exception& e) {
      ctx_.info(std::string("[sync-conflict] resolve failed: ") + e.what());
      throw;
    }
  }
  throw Error::notFound("That conflict is no longer open");
}

std::optional<std::string> SyncController::keepBoth(const std::string& id) {
  auto openConflict = [&]() -> std::optional<Json> {
    return ctx_.onStore([&](StoreContext& s) -> std::optional<Json> {
      for (const auto& c : s.sync().conflicts())
        if (c.value("id", "") == id) return c;
      return std::nullopt;
    });
  };
  std::optional<Json> conflict = openConflict();
  if (!conflict) throw Error::notFound("That conflict is no longer open");
  if (conflict->value("table", "") != "scenes")
    throw Error::invalidArgument("Only a scene can keep both versions");
  // Copied before the resolve, which drops a settled conflict from the list, or replaces its
  // serverVersion when the cloud has changed.
  Json other = conflict->value("serverVersion", Json(nullptr));
  // Refused because the cloud changed since it was shown: the conflict stays, with the new text.
  if (!resolveConflict(id, "local") || openConflict()) return std::nullopt;
  // Runs only once the conflict has left the list, so a resolve that throws or is asked again adds
  // no scene.
  return ctx_.onStore([&](StoreContext& s) { return addOtherVersionAfter(s, id, other); });
}

}  // namespace velnor::sync
