// The story bible views' and the corkboard's methods: renaming a world-note category, reading a
// picked picture for a portrait, and dropping a card on the board.
#include "host/bridge/methods_bible.h"

#include "core/library/cover_upload.h"
#include "core/platform/files.h"
#include "core/store/story_bible_store.h"
#include "core/structure/card_drop.h"
#include "host/bridge/params.h"

namespace velnor::host {
void registerBibleMethods(Dispatcher& d, HostContext& ctx) {
  // Every note of the category at once, in one transaction; answers the number moved.
  d.onCore("bible.renameCategory", [&ctx](const Json& p) {
    return Json(storeOf(ctx).bible().renameWorldNoteCategory(requireString(p, "from"),
                                                             requireString(p, "to")));
  });
  // A picture the writer picked, whole, as a data URL; stored only when the editor saves.
  d.onCore("bible.readImage", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    return Json(coverDataUrl(path, readWholeFile(path)));
  });
  d.onCore("corkboard.drop", [&ctx](const Json& p) {
    auto target = cardTargetFromJson(p.value("target", Json()));
    Json steps = Json::array();
    for (const auto& step :
         applyCardDrop(storeOf(ctx).library(), requireString(p, "sceneId"), target))
      steps.push_back(toJson(step));
    return steps;
  });
}

}  // namespace velnor::host
