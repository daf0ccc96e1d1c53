// The update service's methods. They run on a worker of their own: a download takes minutes and
// must not hold up the writer's saves on the core worker.
#include <QtGlobal>

#include "core/base/error.h"
#include "core/update/update_service.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/host_context.h"
#include "host/bridge/methods.h"

namespace velnor::host {
namespace {

const char* eventName(update::DownloadEvent::Kind kind) {
  switch (kind) {
    case update::DownloadEvent::Kind::Started:
      return "Started";
    case update::DownloadEvent::Kind::Progress:
      return "Progress";
    case update::DownloadEvent::Kind::Finished:
      return "Finished";
  }
  return "";
}

// The reason goes to the log in full; the page shows its own fixed text.
template <typename Fn>
Json logged(const char* step, Fn&& fn) {
  try {
    return fn();
  } catch (const std::exception& e) {
    qWarning("[updater] %s failed: %s", step, e.what());
    throw;
  }
}

}  // namespace

void registerUpdateMethods(Dispatcher& d, HostContext& ctx) {
  if (!ctx.updates || !ctx.updateWorker) return;
  if (!ctx.updates->enabled())
    qInfo("[updater] this build has no update public key: no update is ever offered");
  d.onWorker("update.check", *ctx.updateWorker, [&ctx](const Json&) {
    return logged("check", [&] {
      auto offer = ctx.updates->check();
      if (!offer) {
        qInfo("[updater] check result: no update");
        return Json(nullptr);
      }
      qInfo("[updater] check result: update available: %s", offer->version.c_str());
      return Json{{"available", true},
                  {"version", offer->version},
                  {"currentVersion", ctx.updates->settings().currentVersion},
                  {"notes", offer->notes ? Json(*offer->notes) : Json(nullptr)},
                  {"date", offer->pubDate ? Json(*offer->pubDate) : Json(nullptr)}};
    });
  });
  // Progress arrives as "update" events before the answer: {event: "Started", contentLength},
  // {event: "Progress", chunkLength}, {event: "Finished"}. Resolves once the installer is handed
  // over; the page then asks for the restart.
  d.onWorker("update.downloadAndInstall", *ctx.updateWorker, [&ctx, &d](const Json& p) {
    auto it = p.find("version");
    if (it == p.end() || !it->is_string())
      throw Error::invalidArgument("Missing text argument: version");
    std::string version = it->get<std::string>();
    return logged("download and install", [&] {
      ctx.updates->downloadAndInstall(version, [&d](const update::DownloadEvent& e) {
        Json payload{{"event", eventName(e.kind)}};
        if (e.kind == update::DownloadEvent::Kind::Started) payload["contentLength"] = e.value;
        if (e.kind == update::DownloadEvent::Kind::Progress) payload["chunkLength"] = e.value;
        d.publish("update", payload);
      });
      qInfo("[updater] installer handed over for %s", version.c_str());
      return Json(nullptr);
    });
  });
}

}  // namespace velnor::host
