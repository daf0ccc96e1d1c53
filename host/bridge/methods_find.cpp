// The scene-finding and history methods: the cross-scene search over the library in memory and
// the open scene's snapshots.
#include <memory>

#include "core/base/error.h"
#include "core/search/scene_search.h"
#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"
#include "host/bridge/methods.h"

namespace velnor::host {
namespace {

std::string textParam(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_string())
    throw Error::invalidArgument(std::string("Missing text argument: ") + key);
  return it->get<std::string>();
}

StoreContext& storeIn(HostContext& ctx) {
  if (!ctx.store) throw Error::database("The local store is not available");
  return *ctx.store;
}

}  // namespace

void registerFindMethods(Dispatcher& d, HostContext& ctx) {
  // One index for the run; it lives on the core worker with the library it reads.
  auto index = std::make_shared<SceneSearchIndex>();
  d.onCore("search.scenes", [&ctx, index](const Json& p) {
    Json results = Json::array();
    for (const auto& r : index->search(storeIn(ctx).library(), textParam(p, "query")))
      results.push_back(Json{{"sceneId", r.sceneId},
                             {"title", r.title},
                             {"chapterTitle", r.chapterTitle},
                             {"excerpt", r.excerpt}});
    return results;
  });
  d.onCore("history.getSceneVersions", [&ctx](const Json& p) {
    return Json(storeIn(ctx).snapshots().getSceneVersions(textParam(p, "sceneId")));
  });
}

}  // namespace velnor::host
