// Importing a manuscript the writer picked in the open dialog as a new story. It runs on the core
// worker like every store change, so the window stays responsive while a long file is read; the
// page shows its busy state until the answer arrives.
#include <cstdio>

#include "core/import/manuscript_import.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {

void registerImportMethods(Dispatcher& d, HostContext& ctx) {
  d.onCore("library.importManuscript", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    StoreContext& store = storeOf(ctx);
    ImportResult r = importManuscript(store, path);
    store.library().loadStories();
    std::string message = importMessage(r);
    std::fprintf(stderr, "[import] %s\n", message.c_str());
    return Json{{"storyId", r.storyId},   {"title", r.title},   {"parts", r.parts},
                {"chapters", r.chapters}, {"scenes", r.scenes}, {"words", r.words},
                {"message", message}};
  });
}

}  // namespace velnor::host
