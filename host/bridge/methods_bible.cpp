// The story bible views' and the corkboard's methods: renaming a world-note category, reading a
// picked picture for a portrait, and dropping a card on the board.
#include "host/bridge/methods_bible.h"

#include "core/base/error.h"
#include "core/export/bible_export.h"
#include "core/library/cover_upload.h"
#include "core/platform/files.h"
#include "core/store/story_bible_store.h"
#include "core/store/story_fields.h"
#include "core/structure/card_drop.h"
#include "host/bridge/params.h"

namespace velnor::host {
namespace {

const Json& objectParam(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_object())
    throw Error::invalidArgument(std::string("Missing object argument: ") + key);
  return *it;
}

}  // namespace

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
  // Relationships between two characters (changes arrive as "bible" events).
  d.onCore("bible.createRelationship", [&ctx](const Json& p) {
    return Json(storeOf(ctx).bible().createRelationship(requireString(p, "storyId"),
                                                        objectParam(p, "fields")));
  });
  d.onCore("bible.updateRelationship", [&ctx](const Json& p) {
    storeOf(ctx).bible().updateRelationship(requireString(p, "id"), objectParam(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("bible.deleteRelationship", [&ctx](const Json& p) {
    storeOf(ctx).bible().deleteRelationship(requireString(p, "id"));
    return Json(nullptr);
  });
  // The story's own fields: the whole list at once (renames, order, removals); the story's row
  // arrives as a "library" event, cleared values as "bible" events.
  d.onCore("bible.setFields", [&ctx](const Json& p) {
    auto it = p.find("fields");
    if (it == p.end()) throw Error::invalidArgument("fields is required");
    return fieldListJson(
        setStoryFields(storeOf(ctx), requireString(p, "storyId"), requireString(p, "table"), *it));
  });
  d.onCore("bible.templates", [&ctx](const Json&) { return bibleTemplates(storeOf(ctx)); });
  d.onCore("bible.saveTemplate", [&ctx](const Json& p) {
    return saveBibleTemplate(storeOf(ctx), objectParam(p, "template"));
  });
  d.onCore("bible.deleteTemplate", [&ctx](const Json& p) {
    deleteBibleTemplate(storeOf(ctx), requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("bible.templateFromStory", [&ctx](const Json& p) {
    return templateFromStory(storeOf(ctx), requireString(p, "storyId"), requireString(p, "name"));
  });
  d.onCore("bible.applyTemplate", [&ctx](const Json& p) {
    applyBibleTemplate(storeOf(ctx), requireString(p, "storyId"), requireString(p, "templateId"));
    return Json(nullptr);
  });
  // "Export story bible" to a path the writer picked in a save dialog.
  d.onCore("bible.export", [&ctx](const Json& p) {
    std::optional<ExportFormat> format = exportFormatFromId(requireString(p, "format"));
    if (!format) throw Error::invalidArgument("Unknown export format");
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    exportBibleToFile(storeOf(ctx), requireString(p, "storyId"), *format, path, *ctx.files);
    return Json(nullptr);
  });
  d.onCore("bible.exportName", [&ctx](const Json& p) {
    std::optional<ExportFormat> format = exportFormatFromId(requireString(p, "format"));
    if (!format) throw Error::invalidArgument("Unknown export format");
    return Json(suggestedBibleFileName(
        loadBibleContent(storeOf(ctx), requireString(p, "storyId")).story, *format));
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
