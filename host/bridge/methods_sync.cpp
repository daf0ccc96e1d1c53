// The page's calls for sync and the account. Requests run on the sync thread, so neither the
// window nor the core waits on the network. No token ever travels to the page: the answers
// carry only what the dialogs show.
#include "core/base/error.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/sync/conflict_archive.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"
#include "host/sync/sync_host.h"

namespace velnor::host {
namespace {

std::string text(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_string())
    throw Error::invalidArgument(std::string("Missing text argument: ") + key);
  return it->get<std::string>();
}

SyncHost& syncOf(HostContext& ctx) {
  if (!ctx.sync) throw Error::invalidArgument("Sync is not available");
  return *ctx.sync;
}

}  // namespace

void registerSyncMethods(Dispatcher& d, HostContext& ctx) {
  if (!ctx.sync) return;
  CoreWorker& net = ctx.sync->network();

  d.onWorker("sync.login", net, [&ctx](const Json& p) {
    return syncOf(ctx).account().login(text(p, "email"), text(p, "password"));
  });
  d.onWorker("sync.register", net, [&ctx](const Json& p) {
    syncOf(ctx).account().registerAccount(text(p, "email"), text(p, "password"),
                                          p.value("displayName", ""));
    return Json(nullptr);
  });
  d.onWorker("sync.verifyEmailCode", net, [&ctx](const Json& p) {
    syncOf(ctx).account().verifyEmailCode(text(p, "code"));
    return Json(nullptr);
  });
  d.onWorker("sync.resendVerification", net, [&ctx](const Json&) {
    syncOf(ctx).account().resendVerification();
    return Json(nullptr);
  });
  d.onWorker("sync.cancelVerification", net, [&ctx](const Json&) {
    syncOf(ctx).account().forgetPendingVerification();
    return Json(nullptr);
  });
  d.onWorker("sync.signOut", net, [&ctx](const Json&) {
    syncOf(ctx).account().signOut();
    return Json(nullptr);
  });
  // The account the writer controls. A reset answers alike whether or not the address has an
  // account; its code and a new password sign this device in.
  d.onWorker("sync.requestPasswordReset", net, [&ctx](const Json& p) {
    syncOf(ctx).account().requestPasswordReset(text(p, "email"));
    return Json(nullptr);
  });
  d.onWorker("sync.resetPassword", net, [&ctx](const Json& p) {
    syncOf(ctx).account().resetPassword(text(p, "email"), text(p, "code"), text(p, "password"));
    return Json(nullptr);
  });
  d.onWorker("sync.changePassword", net, [&ctx](const Json& p) {
    syncOf(ctx).account().changePassword(text(p, "currentPassword"), text(p, "newPassword"));
    return Json(nullptr);
  });
  d.onWorker("sync.signOutEverywhere", net, [&ctx](const Json&) {
    syncOf(ctx).account().signOutEverywhere();
    return Json(nullptr);
  });
  // The library on this device is kept; the device signs out.
  d.onWorker("sync.deleteAccount", net, [&ctx](const Json& p) {
    syncOf(ctx).account().deleteAccount(text(p, "email"));
    return Json(nullptr);
  });
  // Runs one cycle soon; the answer does not wait for it (the status follows as events).
  d.onCore("sync.syncNow", [&ctx](const Json&) {
    syncOf(ctx).requestCycle();
    return Json(nullptr);
  });
  // The writer's choice for one conflict of the SyncStore's list: "local" or "server". Not
  // settled when the cloud version changed meanwhile: the conflict stays, showing the new one.
  d.onWorker("sync.resolveConflict", net, [&ctx](const Json& p) {
    bool settled = syncOf(ctx).controller().resolveConflict(text(p, "id"), text(p, "winner"));
    return Json{{"settled", settled}};
  });
  // The conflict archive of this device (records other than scenes), newest first.
  d.onCore("sync.conflictArchive", [&ctx](const Json&) {
    StoreContext& s = storeOf(ctx);
    Json list = Json::array();
    for (const auto& e : sync::ConflictArchive(s.database(), s.clock(), s.random()).list())
      list.push_back(sync::toJson(e, false));
    return list;
  });
  d.onCore("sync.conflictArchiveEntry", [&ctx](const Json& p) {
    StoreContext& s = storeOf(ctx);
    auto e = sync::ConflictArchive(s.database(), s.clock(), s.random()).read(text(p, "id"));
    if (!e) throw Error::notFound("That archived conflict is gone");
    return sync::toJson(*e, true);
  });
  // "Keep both" for a scene: this device's version stays, the other follows it as a new scene.
  d.onWorker("sync.keepBoth", net, [&ctx](const Json& p) {
    std::optional<std::string> added = syncOf(ctx).controller().keepBoth(text(p, "id"));
    return Json{{"sceneId", added ? Json(*added) : Json(nullptr)}};
  });
  // The scenes the editor holds unconfirmed text for: a pulled change never replaces them.
  d.onCore("sync.holdScenes", [&ctx](const Json& p) {
    std::set<std::string> ids;
    for (const auto& id : p.value("ids", Json::array()))
      if (id.is_string()) ids.insert(id.get<std::string>());
    syncOf(ctx).holdScenes(std::move(ids));
    return Json(nullptr);
  });
  // The maker's legal pages, by name only: the page never hands over an address.
  d.onWindow("sync.openLegalPage", [&ctx](const Json& p) {
    static const char* kPages[] = {"terms", "privacy", "refund", "license"};
    std::string page = text(p, "page");
    for (const char* known : kPages) {
      if (page != known) continue;
      std::string base = ctx.config.legalBaseUrl;
      while (!base.empty() && base.back() == '/') base.pop_back();
      ctx.urls->open(base + "/legal/" + page);
      return Json(nullptr);
    }
    throw Error::invalidArgument("No such legal page: " + page);
  });
}

}  // namespace velnor::host
