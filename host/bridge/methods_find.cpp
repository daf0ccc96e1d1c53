// The scene-finding and history methods: the cross-scene search over the library in memory and
// the open scene's snapshots.
#include <memory>

#include "core/search/scene_search.h"
#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {

void registerFindMethods(Dispatcher& d, HostContext& ctx) {
  // One index for the run; it lives on the core worker with the library it reads.
  auto index = std::make_shared<SceneSearchIndex>();
  d.onCore("search.scenes", [&ctx, index](const Json& p) {
    Json results = Json::array();
    for (const auto& r : index->search(storeOf(ctx).library(), requireString(p, "query")))
      results.push_back(Json{{"sceneId", r.sceneId},
                             {"title", r.title},
                             {"chapterTitle", r.chapterTitle},
                             {"excerpt", r.excerpt}});
    return results;
  });
  d.onCore("history.getSceneVersions", [&ctx](const Json& p) {
    return Json(storeOf(ctx).snapshots().getSceneVersions(requireString(p, "sceneId")));
  });
}

}  // namespace velnor::host
