// The page's side of closing the window: signs of life while it saves, the writer's decision to
// keep the window, and the recovery file for text that could not be saved when nobody was there
// to ask. They run on the window's thread, never queued behind a save waiting for the database.
#include <QString>
#include <QtGlobal>

#include "core/base/error.h"
#include "core/editor/recovery_file.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/methods.h"

namespace velnor::host {

void registerClosingMethods(Dispatcher& d, HostContext& ctx) {
  // The recovery file's room on the disk, set aside once at start, off the window's thread.
  if (ctx.importWorker)
    ctx.importWorker->post(
        [&ctx] {
          try {
            RecoveryFile(ctx.dataDir, *ctx.files).keepReserve();
          } catch (const std::exception& e) {
            qWarning("[close] no room set aside for the recovery file: %s", e.what());
          }
        },
        "recovery reserve");
  d.onWindow("app.closePending", [&ctx](const Json&) {
    if (ctx.closePending) ctx.closePending();
    return Json(nullptr);
  });
  d.onWindow("app.closeCancelled", [&ctx](const Json&) {
    if (ctx.closeCancelled) ctx.closeCancelled();
    return Json(nullptr);
  });
  d.onWindow("recovery.read", [&ctx](const Json&) {
    return recoveredTextsToJson(RecoveryFile(ctx.dataDir, *ctx.files).read())["scenes"];
  });
  d.onWindow("recovery.write", [&ctx](const Json& p) {
    if (!p.contains("scenes") || !p["scenes"].is_array())
      throw Error::invalidArgument("Missing parameter: scenes");
    auto texts = recoveredTextsFromJson(p["scenes"]);
    RecoveryFile file(ctx.dataDir, *ctx.files);
    file.write(texts);
    qWarning("[close] kept %d unsaved scene text(s) in %s", int(texts.size()),
             qPrintable(QString::fromStdString(file.path().string())));
    return Json(nullptr);
  });
  d.onWindow("recovery.discard", [&ctx](const Json&) {
    RecoveryFile(ctx.dataDir, *ctx.files).discard();
    return Json(nullptr);
  });
}

}  // namespace velnor::host
