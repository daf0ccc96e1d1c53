// The revising methods: splitting and merging scenes (and their undo) and the story cards'
// counts of scenes per status.
#include "core/store/library_store.h"
#include "core/store/scene_status.h"
#include "core/store/store_context.h"
#include "core/structure/scene_split.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {

void registerRevisionMethods(Dispatcher& d, HostContext& ctx) {
  d.onCore("scene.split", [&ctx](const Json& p) {
    std::string id =
        splitScene(storeOf(ctx), requireString(p, "sceneId"), requireString(p, "before"),
                   requireString(p, "after"), requireString(p, "title"));
    return Json{{"newSceneId", id}};
  });
  d.onCore("scene.undoSplit", [&ctx](const Json& p) {
    undoSplit(storeOf(ctx), requireString(p, "sceneId"), requireString(p, "newSceneId"),
              requireString(p, "content"));
    return Json(nullptr);
  });
  d.onCore("scene.mergeWithNext", [&ctx](const Json& p) {
    MergeResult merged = mergeWithNext(storeOf(ctx), requireString(p, "sceneId"));
    return Json{{"mergedSceneId", merged.mergedSceneId},
                {"content", merged.content},
                {"wordCount", merged.wordCount}};
  });
  d.onCore("scene.undoMerge", [&ctx](const Json& p) {
    undoMerge(storeOf(ctx), requireString(p, "sceneId"), requireString(p, "mergedSceneId"),
              requireString(p, "content"));
    return Json(nullptr);
  });
  // Every story's counts, by story id: the library's cards ask once, not once per card.
  d.onCore("library.sceneStatusCounts", [&ctx](const Json&) {
    StoreContext& store = storeOf(ctx);
    return sceneStatusCountsByStory(store.database(), store.library().stories());
  });
}

}  // namespace velnor::host
