// The scene-finding and history methods: the cross-scene search over the library in memory and
// the open scene's snapshots.
#include <memory>

#include "core/base/numbers.h"
#include "core/search/scene_search.h"
#include "core/store/library_store.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {
namespace {

int64_t wordCountOf(const Json& params) {
  auto it = params.find("wordCount");
  if (it != params.end())
    if (std::optional<int64_t> whole = wholeNumber(*it); whole && *whole >= 0) return *whole;
  throw Error::invalidArgument("Missing whole-number argument: wordCount");
}

}  // namespace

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
  // The text as the editor holds it, which may be ahead of the stored one.
  d.onCore("history.takeSnapshot", [&ctx](const Json& p) {
    return Json(storeOf(ctx).snapshots().saveKeptVersion(requireString(p, "sceneId"),
                                                         requireString(p, "content"),
                                                         wordCountOf(p), requireString(p, "name")));
  });
  d.onCore("history.removeSnapshot", [&ctx](const Json& p) {
    storeOf(ctx).snapshots().removeKeptVersion(requireString(p, "versionId"));
    return Json(nullptr);
  });
  d.onCore("history.restoreVersion", [&ctx](const Json& p) {
    auto restored = storeOf(ctx).snapshots().restoreVersion(
        requireString(p, "sceneId"), requireString(p, "versionId"), requireString(p, "content"),
        wordCountOf(p));
    return Json{{"version", Json(restored.version)}, {"before", Json(restored.before)}};
  });
}

}  // namespace velnor::host
