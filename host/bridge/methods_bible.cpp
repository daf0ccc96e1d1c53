// The story bible views' and the corkboard's methods: renaming a world-note category, reading a
// picked picture for a portrait, and dropping a card on the board.
#include "host/bridge/methods_bible.h"

#include "core/base/error.h"
#include "core/library/cover_upload.h"
#include "core/platform/files.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_store.h"
#include "core/structure/card_drop.h"

namespace velnor::host {
namespace {

std::string textOf(const Json& params, const char* key) {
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

void registerBibleMethods(Dispatcher& d, HostContext& ctx) {
  // Every note of the category at once, in one transaction; answers the number moved.
  d.onCore("bible.renameCategory", [&ctx](const Json& p) {
    return Json(storeIn(ctx).bible().renameWorldNoteCategory(textOf(p, "from"), textOf(p, "to")));
  });
  // A picture the writer picked, whole, as a data URL; stored only when the editor saves.
  d.onCore("bible.readImage", [&ctx](const Json& p) {
    std::string path = textOf(p, "path");
    ctx.grants.require(path);
    return Json(coverDataUrl(path, readWholeFile(path)));
  });
  d.onCore("corkboard.drop", [&ctx](const Json& p) {
    auto target = cardTargetFromJson(p.value("target", Json()));
    Json steps = Json::array();
    for (const auto& step : applyCardDrop(storeIn(ctx).library(), textOf(p, "sceneId"), target))
      steps.push_back(toJson(step));
    return steps;
  });
}

}  // namespace velnor::host
