// Every method the page may call is registered from here: this file registers the general ones
// and calls the register function of each family (methods_*.cpp). The page's typed client lists
// the same names in page/lib/bridge/methods.ts. Params arrive as a JSON object; records travel
// with their column names as keys.
#include "host/bridge/methods.h"

#include <cstdio>
#include <memory>

#include "core/backup/backup.h"
#include "core/backup/rolling_backup.h"
#include "core/base/app_info.h"
#include "core/base/base64.h"
#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/editor/editor_service.h"
#include "core/export/export_service.h"
#include "core/library/cover_upload.h"
#include "core/platform/files.h"
#include "core/platform/url_policy.h"
#include "core/stats/daily_quota.h"
#include "core/stats/heatmap.h"
#include "core/stats/writing_stats.h"
#include "core/store/library_page_view.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/settings_store.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_store.h"
#include "core/store/sync_store.h"
#include "core/structure/drop_rules.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/methods_bible.h"
#include "host/bridge/params.h"

namespace velnor::host {
namespace {

// ---- store arguments ----

// Text or null/absent.
std::optional<std::string> optionalString(const Json& params, const char* key) {
  // find() answers end() for a params value that is not an object at all, so a call without params
  // reads as one with the key absent, not as an undefined access.
  auto it = params.find(key);
  // Absent and null mean the same to the store, while an empty text is kept: {} and {"genre":
  // null} both give nullopt, {"genre": ""} gives an empty string, and {"genre": 5} goes on to the
  // throw below.
  if (it == params.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw Error::invalidArgument(std::string("Not a text argument: ") + key);
  return it->get<std::string>();
}

// A field map: an object whose keys are column names.
const Json& requireObject(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_object())
    throw Error::invalidArgument(std::string("Missing object argument: ") + key);
  // A reference into `params`, not a copy: it holds only as long as the caller's params do, which
  // covers the store call it is passed to. Copy the object if it has to outlive the handler, for
  // instance in posted work.
  return *it;
}

// Strict on purpose of order: the texts come out as the page listed them, and one element of
// another type refuses the whole list instead of being dropped. An empty list is accepted and
// gives an empty vector; null or an absent key is not.
std::vector<std::string> requireStringList(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_array())
    throw Error::invalidArgument(std::string("Missing list argument: ") + key);
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string()) throw Error::invalidArgument(std::string("Not a list of text: ") + key);
    out.push_back(v.get<std::string>());
  }
  return out;
}

// wholeNumber() decides what counts as whole. An absent key and a value it turns down end in the
// same error, so there is no default: use this where a silent 0 would be recorded as a real count.
int64_t requireInteger(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it != params.end())
    if (std::optional<int64_t> whole = wholeNumber(*it)) return *whole;
  throw Error::invalidArgument(std::string("Missing whole-number argument: ") + key);
}

// No conversion takes place: 0, 1, null and "true" are all refused, so only a JSON true or false
// passes.
bool requireBool(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_boolean())
    throw Error::invalidArgument(std::string("Missing true/false argument: ") + key);
  return it->get<bool>();
}

// The dialogs' file filters, read leniently: without "filters" the list is empty, a filter without
// "name" gets an empty one, and extensions that are not text are skipped. {"name": "Images",
// "extensions": ["png", 3]} becomes Images with png alone. An entry that is not an object still
// throws, from value().
std::vector<FileFilter> filtersOf(const Json& params) {
  std::vector<FileFilter> filters;
  for (const auto& f : params.value("filters", Json::array())) {
    FileFilter filter;
    filter.name = f.value("name", "");
    for (const auto& ext : f.value("extensions", Json::array()))
      if (ext.is_string()) filter.extensions.push_back(ext.get<std::string>());
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The link between the dialogs and the file methods: the chosen path is granted here, before the
// page learns it, and the handlers that take a path ask ctx.grants.require() for it later. No path
// from the dialog means no grant and a null answer. A new dialog method that returns a path has to
// go through here, or the file methods will refuse that path.
Json pathOrNull(HostContext& ctx, const std::optional<std::string>& path) {
  if (!path) return nullptr;
  ctx.grants.grant(*path);
  return *path;
}

// Dialogs, the browser and the restart are registered with onWindow because they belong to the
// window's thread; the fs.* calls go to the core worker so that disk work does not hold up the
// window. The handlers keep `ctx` by reference and run long after this returns, so it has to
// outlive the dispatcher's use of them.
void registerHostServices(Dispatcher& d, HostContext& ctx) {
  d.onWindow("app.info", [](const Json&) {
    return Json{{"name", appinfo::kProductName},
                {"version", appinfo::kVersion},
                {"description", appinfo::kDescription}};
  });
  d.onWindow("app.closeReady", [&ctx](const Json&) {
    // The callback may be unset, and calling an empty std::function throws std::bad_function_call;
    // the page then simply gets its null answer.
    if (ctx.closeReady) ctx.closeReady();
    return Json(nullptr);
  });

  d.onWindow("dialog.alert", [&ctx](const Json& p) {
    ctx.dialogs->alert(requireString(p, "message"));
    return Json(nullptr);
  });
  d.onWindow("dialog.confirm", [&ctx](const Json& p) {
    return Json(ctx.dialogs->confirm(requireString(p, "message")));
  });
  d.onWindow("dialog.prompt", [&ctx](const Json& p) {
    // "initial" may be left out and is then empty, but a value that is not text makes value()
    // throw.
    auto answer = ctx.dialogs->prompt(requireString(p, "message"), p.value("initial", ""));
    // Null stands for no answer, so the page can tell it from a prompt answered with an empty
    // text, which comes back as "".
    return answer ? Json(*answer) : Json(nullptr);
  });
  d.onWindow("dialog.open", [&ctx](const Json& p) {
    // The page names a known place, never a path: "backups" is the automatic backups' folder.
    std::string folder;
    // Another place name, no place, or a run without a store leaves `folder` empty, and the dialog
    // is opened without a folder from here.
    if (p.value("place", "") == "backups" && ctx.store) {
      std::filesystem::path backups = backupsFolder(*ctx.store);
      // With an error_code a failed creation is reported in `ec` instead of thrown. Nothing reads
      // it: the folder is a convenience, and the dialog is opened either way.
      std::error_code ec;
      std::filesystem::create_directories(backups, ec);  // so the dialog can open there at once
      folder = backups.string();
    }
    return pathOrNull(ctx, ctx.dialogs->openFile(filtersOf(p), folder));
  });
  d.onWindow("dialog.save", [&ctx](const Json& p) {
    // "defaultPath" is only a suggestion to the dialog. The grant goes to the path the dialog
    // returns, so naming a path here does not open it to the fs.* methods.
    return pathOrNull(ctx, ctx.dialogs->saveFile(p.value("defaultPath", ""), filtersOf(p)));
  });

  // Files: only paths the writer picked in a dialog during this run.
  d.onCore("fs.readFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    // Asked before the disk is touched, as in the other handlers that take a path; keep it ahead
    // of the read or write.
    ctx.grants.require(path);
    // A JSON string carries text, while a file may hold any bytes, hence base64. It makes the
    // answer about a third longer than the file: 3 bytes travel as 4 characters.
    return Json(base64Encode(readWholeFile(path)));
  });
  d.onCore("fs.writeFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    // The arguments are evaluated before writeWholeFile() starts, so a missing or refused "base64"
    // throws while the file on disk is still as it was.
    writeWholeFile(path, base64Decode(requireString(p, "base64")), *ctx.files);
    return Json(nullptr);
  });
  d.onCore("fs.writeTextFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    // The text is written as the JSON holds it, with no base64 step; bytes that are not text have
    // to take fs.writeFile.
    writeWholeFile(path, requireString(p, "text"), *ctx.files);
    return Json(nullptr);
  });

  d.onWindow("shell.openInBrowser", [&ctx](const Json& p) {
    std::string url = requireString(p, "url");
    // Only the legal pages: links the writer clicks take the window's own path.
    if (!isLegalPageUrl(url, ctx.config.legalBaseUrl))
      throw Error::permission("This address cannot be opened: " + url);
    // Reached only when the check above has not thrown; the error goes back to the page as the
    // call's answer.
    ctx.urls->open(url);
    return Json(nullptr);
  });
  d.onWindow("process.restart", [&ctx](const Json&) {
    // Unset is allowed here too, as for closeReady: the call then does nothing and answers null.
    if (ctx.restart) ctx.restart();
    return Json(nullptr);
  });
}

}  // namespace

// Fills the dispatcher's table; no handler runs yet, and each looks up the store when it is
// called, so a missing store shows as a failed call and not as a failed start. The spelling
// methods, which need the window, and the test methods are not registered from here: the caller
// adds them. Handlers that answer null have their changes reach the page as events.
void registerMethods(Dispatcher& d, HostContext& ctx) {
  registerHostServices(d, ctx);
  registerClosingMethods(d, ctx);
  registerFindMethods(d, ctx);
  registerRevisionMethods(d, ctx);
  registerBibleMethods(d, ctx);
  registerImportMethods(d, ctx);
  registerUpdateMethods(d, ctx);

  // --- library --- (LibraryStore; every change also arrives as a "library" event)
  d.onCore("library.snapshot", [&ctx](const Json&) {
    storeOf(ctx);  // fails as every library call does when there is no store
    return ctx.libraryPage->snapshot();
  });
  d.onCore("library.loadStories", [&ctx](const Json&) {
    // The first load answers once the stories and their figures are out, so the library view
    // is drawn at once; reading every row into memory is queued next, behind only the calls
    // already waiting (the page's start-up snapshots), and its event brings what differs.
    if (storeOf(ctx).library().loadStoryList()) {
      // The posted work captures only `ctx`, because this handler and its `p` are gone when it
      // runs. It runs on the core worker like the handlers here, so it does not overlap with them.
      // The page already has its null answer by then, so a failure in this read cannot come back
      // through the call.
      ctx.core->post([&ctx] { storeOf(ctx).library().loadStories(); }, "reading the library");
      return Json(nullptr);
    }
    // Taken when loadStoryList() returns false, as after the first load: the full read is then
    // finished before the answer goes out.
    storeOf(ctx).library().loadStories();
    return Json(nullptr);
  });
  d.onCore("library.loadStructure", [&ctx](const Json& p) {
    storeOf(ctx).library().loadStructure(requireString(p, "storyId"));
    return Json(nullptr);
  });
  d.onCore("library.createStory", [&ctx](const Json& p) {
    // Genre and synopsis may be null or absent and reach the store as nullopt; the title may not.
    // C++ does not fix the order in which the arguments are read, so with two bad ones either
    // error may be reported.
    return Json(storeOf(ctx).library().createStory(
        requireString(p, "title"), optionalString(p, "genre"), optionalString(p, "synopsis")));
  });
  d.onCore("library.updateStory", [&ctx](const Json& p) {
    // The field map is handed over whole: this layer checks that it is an object, not which
    // columns it names.
    storeOf(ctx).library().updateStory(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("library.deleteStory", [&ctx](const Json& p) {
    storeOf(ctx).library().deleteStory(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.archiveStory", [&ctx](const Json& p) {
    storeOf(ctx).library().archiveStory(requireString(p, "id"), requireBool(p, "archived"));
    return Json(nullptr);
  });
  d.onCore("library.createPart", [&ctx](const Json& p) {
    return Json(
        storeOf(ctx).library().createPart(requireString(p, "storyId"), optionalString(p, "title")));
  });
  d.onCore("library.updatePart", [&ctx](const Json& p) {
    storeOf(ctx).library().updatePart(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("library.deletePart", [&ctx](const Json& p) {
    storeOf(ctx).library().deletePart(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.reorderParts", [&ctx](const Json& p) {
    // The order of "ids" is the message: ["b", "a"] arrives as b, then a. Whether the ids fit the
    // story is not looked at here.
    storeOf(ctx).library().reorderParts(requireString(p, "storyId"), requireStringList(p, "ids"));
    return Json(nullptr);
  });
  d.onCore("library.createChapter", [&ctx](const Json& p) {
    // A null or absent "partId" creates the chapter without naming a part. The story comes first
    // in this call, unlike in createScene.
    return Json(storeOf(ctx).library().createChapter(
        requireString(p, "storyId"), optionalString(p, "partId"), optionalString(p, "title")));
  });
  d.onCore("library.updateChapter", [&ctx](const Json& p) {
    storeOf(ctx).library().updateChapter(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("library.deleteChapter", [&ctx](const Json& p) {
    storeOf(ctx).library().deleteChapter(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.reorderChapters", [&ctx](const Json& p) {
    storeOf(ctx).library().reorderChapters(requireString(p, "storyId"),
                                           requireStringList(p, "ids"));
    return Json(nullptr);
  });
  d.onCore("library.createScene", [&ctx](const Json& p) {
    // The chapter comes first and the story second, the reverse of createChapter. Both are plain
    // strings, so the compiler would not notice a swap. A missing title becomes an empty text
    // here, where parts and chapters pass nullopt on.
    return Json(storeOf(ctx).library().createScene(requireString(p, "chapterId"),
                                                   requireString(p, "storyId"),
                                                   optionalString(p, "title").value_or("")));
  });
  d.onCore("library.updateScene", [&ctx](const Json& p) {
    storeOf(ctx).library().updateScene(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("library.deleteScene", [&ctx](const Json& p) {
    storeOf(ctx).library().deleteScene(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.reorderScenes", [&ctx](const Json& p) {
    storeOf(ctx).library().reorderScenes(requireString(p, "chapterId"),
                                         requireStringList(p, "ids"));
    return Json(nullptr);
  });
  d.onCore("library.setActiveStory", [&ctx](const Json& p) {
    // An id that is null or absent is a valid call and reaches the store as nullopt, so the page
    // can say that no story is active. The chapter and scene calls below work the same way.
    storeOf(ctx).library().setActiveStory(optionalString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.setActiveChapter", [&ctx](const Json& p) {
    storeOf(ctx).library().setActiveChapter(optionalString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.setActiveScene", [&ctx](const Json& p) {
    storeOf(ctx).library().setActiveScene(optionalString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("library.updateSceneWordCount", [&ctx](const Json& p) {
    // Unlike the other updates, this one passes the store's return value on to the page.
    return Json(storeOf(ctx).library().updateSceneWordCount(requireString(p, "sceneId"),
                                                            requireInteger(p, "words")));
  });

  // --- story bible --- (StoryBibleStore; changes arrive as "bible" events)
  d.onCore("bible.snapshot", [&ctx](const Json&) { return storeOf(ctx).bible().snapshot(); });
  d.onCore("bible.load", [&ctx](const Json& p) {
    storeOf(ctx).bible().load(requireString(p, "storyId"));
    return Json(nullptr);
  });
  // Characters, locations and world notes share one shape: create takes the story and a field map
  // and answers what the store returns; update and delete take the entry's own id and answer null.
  // Relationships follow it too, in methods_bible.cpp.
  d.onCore("bible.createCharacter", [&ctx](const Json& p) {
    return Json(storeOf(ctx).bible().createCharacter(requireString(p, "storyId"),
                                                     requireObject(p, "fields")));
  });
  d.onCore("bible.updateCharacter", [&ctx](const Json& p) {
    storeOf(ctx).bible().updateCharacter(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("bible.deleteCharacter", [&ctx](const Json& p) {
    storeOf(ctx).bible().deleteCharacter(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("bible.createLocation", [&ctx](const Json& p) {
    return Json(storeOf(ctx).bible().createLocation(requireString(p, "storyId"),
                                                    requireObject(p, "fields")));
  });
  d.onCore("bible.updateLocation", [&ctx](const Json& p) {
    storeOf(ctx).bible().updateLocation(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("bible.deleteLocation", [&ctx](const Json& p) {
    storeOf(ctx).bible().deleteLocation(requireString(p, "id"));
    return Json(nullptr);
  });
  d.onCore("bible.createWorldNote", [&ctx](const Json& p) {
    return Json(storeOf(ctx).bible().createWorldNote(requireString(p, "storyId"),
                                                     requireObject(p, "fields")));
  });
  d.onCore("bible.updateWorldNote", [&ctx](const Json& p) {
    storeOf(ctx).bible().updateWorldNote(requireString(p, "id"), requireObject(p, "fields"));
    return Json(nullptr);
  });
  d.onCore("bible.deleteWorldNote", [&ctx](const Json& p) {
    storeOf(ctx).bible().deleteWorldNote(requireString(p, "id"));
    return Json(nullptr);
  });

  // --- settings --- (SettingsStore; changes arrive as "settings" events)
  d.onCore("settings.snapshot", [&ctx](const Json&) { return storeOf(ctx).settings().snapshot(); });
  d.onCore("settings.load", [&ctx](const Json&) {
    storeOf(ctx).settings().load();
    return Json(nullptr);
  });
  d.onCore("settings.update", [&ctx](const Json& p) {
    // The map travels under "settings" here, not under "fields" as in the library and bible
    // updates.
    storeOf(ctx).settings().update(requireObject(p, "settings"));
    return Json(nullptr);
  });

  // --- sync --- (the page reads the SyncStore; the core alone writes it)
  d.onCore("sync.snapshot", [&ctx](const Json&) { return storeOf(ctx).sync().snapshot(); });
  registerSyncMethods(d, ctx);

  // --- statistics --- (on the writer's local calendar days; a null story is the whole library)
  auto scopeOf = [](const Json& p) -> StatsScope {
    // Only an explicit null means the whole library. An absent key falls through to
    // requireString(), so a call that forgot its story is not answered with figures for
    // everything: {"storyId": null} is the library, {"storyId": "s1"} is that story.
    auto it = p.find("storyId");
    if (it != p.end() && it->is_null()) return std::nullopt;
    return requireString(p, "storyId");
  };
  // `scopeOf` is captured by value because it is a local of registerMethods(), which has returned
  // by the time the handler runs. It has no captures of its own, so the copy costs nothing.
  d.onCore("stats.getWordsWrittenToday", [&ctx, scopeOf](const Json& p) {
    return Json(storeOf(ctx).stats().getWordsWrittenToday(scopeOf(p)));
  });
  d.onCore("stats.getWritingStreak", [&ctx, scopeOf](const Json& p) {
    return Json(storeOf(ctx).stats().getWritingStreak(scopeOf(p)));
  });
  // A story's daily quota and its days on this device; the page gives the story's words now.
  d.onCore("stats.quota", [&ctx](const Json& p) {
    auto& store = storeOf(ctx);
    std::string id = requireString(p, "storyId");
    // The row is read first because both the quota and the deadline in the answer come from it; an
    // unknown id ends here with a not-found error.
    auto story = store.manuscript().getStory(id);
    if (!story) throw Error::notFound("No story " + id);
    // An absent "wordsNow" counts as 0, where requireInteger() would throw; null or a text there
    // still throws, from value(). The literal 0 also fixes the type read to int.
    DailyQuota q = storyQuota(store.sessions(), store.keyValue(), store.clock(), *story,
                              p.value("wordsNow", 0));
    // Every figure comes from the quota except the deadline, which is taken from the story's row.
    // The longer keys are in snake_case, unlike the camelCase of the editor's answers, so take
    // care when adding one.
    return Json{{"state", quotaStateName(q.state)}, {"words_per_day", q.wordsPerDay},
                {"words_today", q.wordsToday},      {"writing_days_left", q.writingDaysLeft},
                {"words_left", q.wordsLeft},        {"deadline", story->deadline}};
  });
  d.onCore("stats.history", [&ctx](const Json& p) {
    auto& store = storeOf(ctx);
    // Started as an array because a default Json is null: a history without days has to reach the
    // page as [].
    Json days = Json::array();
    for (const HistoryDay& h : storyHistory(store.sessions(), store.clock(),
                                            requireString(p, "storyId"), p.value("wordsNow", 0)))
      days.push_back({{"date", h.date}, {"words", h.words}, {"total", h.total}});
    return days;
  });
  d.onCore("stats.heatmap", [&ctx, scopeOf](const Json& p) {
    auto& store = storeOf(ctx);
    return toJson(writingHeatmap(store.sessions(), store.clock(), scopeOf(p)));
  });

  // --- structure --- (the navigator's drops: the core decides which library operations run)
  d.onCore("structure.drop", [&ctx](const Json& p) {
    // A missing "dragged" or "target" is passed on as null for the parser to judge. Both are
    // parsed before applyDrop() touches the library, so a parse error leaves the structure as it
    // was.
    auto dragged = draggedItemFromJson(p.value("dragged", Json()));
    auto target = dropTargetFromJson(p.value("target", Json()));
    Json steps = Json::array();
    // applyDrop() is called once, before the first pass of the loop, so the library has already
    // changed when the steps are turned into JSON. They report what was done; a drop that led to
    // no step answers [].
    for (const auto& step : applyDrop(storeOf(ctx).library(), dragged, target))
      steps.push_back(toJson(step));
    return steps;
  });

  // --- library covers --- (a picked image file becomes the story's cover)
  d.onCore("library.setCoverFromFile", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    // The image is read from disk by path, so it needs the same grant as fs.readFile.
    ctx.grants.require(path);
    return Json(setCoverFromFile(storeOf(ctx).library(), requireString(p, "storyId"), path));
  });

  // --- editor --- (the editor view's saves, snapshot clock and writing sessions)
  // One editor view per window; its state lives for the whole run, made on first use.
  auto editor = std::make_shared<std::unique_ptr<EditorService>>();
  // Each editor handler holds its own copy of this lambda, but the copies share one slot through
  // the shared_ptr, so they all reach the same service. It needs no lock because every one of them
  // is registered with onCore. Using it from a window handler would break that.
  auto editorOf = [&ctx, editor]() -> EditorService& {
    // Made on first use because a store is needed, and there may be none when the methods are
    // registered. If storeOf() or the constructor throws, the slot stays empty and the next call
    // tries again.
    if (!*editor) *editor = std::make_unique<EditorService>(storeOf(ctx));
    return **editor;
  };
  d.onCore("editor.viewOpened", [editorOf](const Json&) {
    editorOf().viewOpened();
    return Json(nullptr);
  });
  d.onCore("editor.saveScene", [editorOf](const Json& p) {
    // The arguments are checked and the save is done before the line below is printed, so a save
    // that throws leaves no line claiming it.
    auto saved = editorOf().saveScene(requireString(p, "sceneId"), requireString(p, "content"),
                                      requireInteger(p, "wordCount"));
    // One line per finished save: the crash test checks that what it names survived.
    std::fprintf(stderr, "[editor] saved scene %s (%lld words)\n",
                 requireString(p, "sceneId").c_str(),
                 static_cast<long long>(requireInteger(p, "wordCount")));
    return Json{{"chapterWordCount", saved.chapterWordCount},
                {"snapshotTaken", saved.snapshotTaken}};
  });
  d.onCore("editor.openSession", [editorOf](const Json& p) {
    return Json(editorOf().openSession(requireString(p, "sceneId"), requireString(p, "storyId"),
                                       requireInteger(p, "baseline")));
  });
  d.onCore("editor.closeSession", [editorOf](const Json& p) {
    return Json(
        editorOf().closeSession(requireString(p, "sessionId"), requireInteger(p, "wordCount")));
  });

  // --- export and backup --- (files only at paths the writer picked in a save or open dialog)
  d.onCore("export.suggestedName", [&ctx](const Json& p) {
    std::string format = requireString(p, "format");
    // "backup" is tested first because it is handled apart from the export formats, and its name
    // depends only on the clock: this branch needs no "storyId".
    if (format == "backup") return Json(backupFileName(storeOf(ctx).clock().now()));
    std::optional<ExportFormat> f = exportFormatFromId(format);
    if (!f) throw Error::invalidArgument("Unknown export format: " + format);
    // The content is loaded just for its story record, from which the name is made; the temporary
    // lives until the end of the full expression, so passing its member is fine.
    return Json(
        suggestedFileName(loadStoryContent(storeOf(ctx), requireString(p, "storyId")).story, *f));
  });
  d.onCore("export.run", [&ctx](const Json& p) {
    std::string format = requireString(p, "format");
    std::optional<ExportFormat> f = exportFormatFromId(format);
    if (!f) throw Error::invalidArgument("Unknown export format: " + format);
    std::string path = requireString(p, "path");
    // Format and grant are settled before the story is read, so a refused call writes nothing.
    ctx.grants.require(path);
    // Without "chapterIds" every chapter goes out, also one made since the dialog listed them.
    ExportChoice choice;
    // contains() has to come first: operator[] on a const Json must not be used with a key that is
    // absent. Null is treated like an absent key, so both leave the choice unset.
    if (p.contains("chapterIds") && !p["chapterIds"].is_null()) {
      const Json& ids = p["chapterIds"];
      if (!ids.is_array()) throw Error::invalidArgument("chapterIds must be a list of chapter ids");
      // Makes the optional hold a list, which the push_back below relies on. It also keeps two
      // cases apart: without "chapterIds" the choice stays unset, while [] gives a list that is
      // present but empty.
      choice.chapterIds.emplace();
      for (const Json& id : ids) {
        // One id of another type refuses the whole export before the file is written, instead of
        // leaving that chapter out unnoticed.
        if (!id.is_string())
          throw Error::invalidArgument("chapterIds must be a list of chapter ids");
        choice.chapterIds->push_back(id.get<std::string>());
      }
    }
    exportStoryToFile(storeOf(ctx), requireString(p, "storyId"), *f, path, choice, *ctx.files);
    return Json(nullptr);
  });
  d.onCore("export.chapters", [&ctx](const Json& p) {
    Json out = Json::array();
    // The ids listed here are the ones export.run takes back in "chapterIds".
    for (const ChapterChoice& c : exportChapters(storeOf(ctx), requireString(p, "storyId")))
      out.push_back(Json{{"id", c.id}, {"title", c.title}, {"partTitle", c.partTitle}});
    return out;
  });
  d.onCore("backup.export", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    exportBackup(storeOf(ctx), path, *ctx.files);
    return Json(nullptr);
  });
  // Restores, then reloads the library so its events reach the page before the result.
  d.onCore("backup.restore", [&ctx](const Json& p) {
    std::string path = requireString(p, "path");
    ctx.grants.require(path);
    StoreContext& store = storeOf(ctx);
    // If the restore throws, the reload below is skipped and the page gets the error in place of
    // the counts.
    RestoreCounts c = restoreBackup(store, path);
    // Calls the full load directly, not the list-first way of library.loadStories, which would
    // leave the rows to a later task and let the result overtake their events.
    store.library().loadStories();
    return Json{{"stories", c.stories},       {"chapters", c.chapters},
                {"scenes", c.scenes},         {"parts", c.parts},
                {"characters", c.characters}, {"locations", c.locations},
                {"worldNotes", c.worldNotes}, {"message", restoreMessage(c)}};
  });
}

}  // namespace velnor::host
