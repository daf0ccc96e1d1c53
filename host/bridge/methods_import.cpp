// Importing a manuscript the writer picked in the open dialog as a new story. The file is read
// and parsed on a worker of its own, so a long or hostile file never holds up the writer's
// saves; the story is then written in one transaction on the core worker, between saves. The
// page shows its busy state until the answer arrives.
#include <cstdio>
#include <future>

#include "core/import/manuscript_import.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {
namespace {

// Runs `fn` on the core worker and waits for it; its failure is rethrown here.
ImportResult onCore(HostContext& ctx, const std::function<ImportResult()>& fn) {
  std::promise<ImportResult> done;
  ctx.core->post(
      [&] {
        try {
          done.set_value(fn());
        } catch (...) {
          done.set_exception(std::current_exception());
        }
      },
      "writing an imported story");
  return done.get_future().get();
}

}  // namespace

void registerImportMethods(Dispatcher& d, HostContext& ctx) {
  d.onWorker("library.importManuscript", *ctx.importWorker, [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    ImportedManuscript manuscript = readManuscriptFile(path);
    ImportResult r = onCore(ctx, [&] {
      StoreContext& store = storeOf(ctx);
      ImportResult written =
          writeManuscript(store, manuscript, std::nullopt, fallbackTitleOf(path));
      store.library().loadStories();
      return written;
    });
    std::string message = importMessage(r);
    std::fprintf(stderr, "[import] %s\n", message.c_str());
    return Json{{"storyId", r.storyId},   {"title", r.title},   {"parts", r.parts},
                {"chapters", r.chapters}, {"scenes", r.scenes}, {"words", r.words},
                {"message", message}};
  });
}

}  // namespace velnor::host
