#pragma once
// The in-memory library: stories, parts, chapters and scenes, and the active story, chapter
// and scene. Every operation calls the manuscript repository first and changes memory only
// when that succeeded; a failure passes on with the database's message and memory as it was.
// Each change is published on the topic "library" as one event that carries what changed
// (collections "stories", "parts", "chapters", "scenes"; fields "activeStoryId",
// "activeChapterId", "activeSceneId").
//
// `loadStructure` and the reorders replace one story's rows in memory; the other stories'
// rows stay (the library's figures are worked out from them). What reaches the page of these
// events is `LibraryPageView`'s choice.
//
// Scene records go out with their `content` only for the active story and the active scene;
// every other scene's record leaves the key out (the library view needs titles and counts, not
// the text of every scene). Opening a story sends its scenes again with their text, and the
// story left behind without. Loads publish only what differs from memory.
//
// Not thread-safe: one thread at a time (the host's core worker). The repository, database,
// and event sink must outlive the store.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class Database;
class ChangeEvent;
class EventSink;
class ManuscriptRepository;

class LibraryStore {
 public:
  LibraryStore(ManuscriptRepository& repo, Database& db, EventSink& events);

  const std::vector<Story>& stories() const { return stories_; }
  const std::vector<Part>& parts() const { return parts_; }
  const std::vector<Chapter>& chapters() const { return chapters_; }
  const std::vector<Scene>& scenes() const { return scenes_; }
  const OptText& activeStoryId() const { return activeStoryId_; }
  const OptText& activeChapterId() const { return activeChapterId_; }
  const OptText& activeSceneId() const { return activeSceneId_; }
  // Whether memory holds the whole library (a `loadStories` ran).
  bool loaded() const { return loaded_; }

  const Story* findStory(const std::string& id) const;
  const Chapter* findChapter(const std::string& id) const;
  const Scene* findScene(const std::string& id) const;

  // The whole state as one event payload (every collection reset and refilled, every field
  // set), for a page that starts listening late.
  Json snapshot() const;

  // A scene as the page receives it: without `content` outside the active story and scene.
  Json sceneForPage(const Scene& scene) const;

  // Every live story with its whole structure.
  void loadStories();
  // The first load's first step, so the library view can be drawn before every row is read:
  // publishes the stories with their figures counted by the database (collection "figures").
  // `loadStories` must follow (it reads the rows and publishes what differs). Returns false,
  // doing nothing, once memory holds the library.
  bool loadStoryList();
  // One story's parts, chapters and scenes read again; the other stories' rows stay.
  void loadStructure(const std::string& storyId);
  // Rows written outside the store (a sync pull), by table.
  struct RowIds {
    std::vector<std::string> stories, parts, chapters, scenes;
  };
  // After rows were written outside the store: memory as loadStories would leave it for these
  // rows, and for the structure of a story or chapter that came or went with them, reading only
  // those. Only what differs is published, changed scenes in events of about `sliceBytes` each.
  // A row new to memory is added at the end of its list (the page orders by position), so a
  // pull costs the rows it brought, never a reading of the whole library.
  void reloadRows(const RowIds& ids, size_t sliceBytes = 256 * 1024);
  // While held, the rows `reloadRows` follows change memory at once but reach the page only
  // through `publishHeldRows`, as memory then holds them: a pull followed in many batches
  // redraws the page once, not once per batch. Other changes are published as always.
  void holdReloadedRows(bool hold);
  // Publishes up to `maxRows` of the held rows (an upsert of each row memory holds, a removal of
  // each it no longer does); returns how many are left.
  size_t publishHeldRows(size_t maxRows, size_t sliceBytes = 256 * 1024);

  Story createStory(const std::string& title, const OptText& genre = std::nullopt,
                    const OptText& synopsis = std::nullopt);
  void updateStory(const std::string& id, const Json& fields);
  void deleteStory(const std::string& id);
  void archiveStory(const std::string& id, bool archived);

  // With no title the row gets "Part N", counted when it is inserted.
  Part createPart(const std::string& storyId, const OptText& title);
  void updatePart(const std::string& id, const Json& fields);
  void deletePart(const std::string& id);
  void reorderParts(const std::string& storyId, const std::vector<std::string>& ids);

  // With no title the row gets "Chapter N" (N: the story's live chapters, this one included).
  Chapter createChapter(const std::string& storyId, const OptText& partId, const OptText& title);
  void updateChapter(const std::string& id, const Json& fields);
  void deleteChapter(const std::string& id);
  void reorderChapters(const std::string& storyId, const std::vector<std::string>& ids);

  Scene createScene(const std::string& chapterId, const std::string& storyId,
                    const std::string& title = "");
  void updateScene(const std::string& id, const Json& fields);
  void deleteScene(const std::string& id);
  void reorderScenes(const std::string& chapterId, const std::vector<std::string>& ids);

  void setActiveStory(const OptText& id);
  void setActiveChapter(const OptText& id);
  void setActiveScene(const OptText& id);

  // After a save: stores the scene's count, recomputes its chapter's stored total, and sets
  // the chapter in memory to the sum of its live scenes' counts in memory. Returns that sum.
  int64_t updateSceneWordCount(const std::string& sceneId, int64_t words);

 private:
  std::string chapterOfScene(const std::string& sceneId);
  bool sendsContent(const Scene& scene) const;
  // After the active story or scene changed: the scenes concerned go out again, with or
  // without their text as the page must now hold them.
  void resendStoryScenes(const OptText& storyId, ChangeEvent& e) const;
  void resendScene(const OptText& sceneId, ChangeEvent& e) const;
  // Reads every live story with its structure into memory; returns how the page's copy changes.
  ChangeEvent reloadAll();
  // Publishes `e` with its upserted scenes spread over events of about `sliceBytes` each.
  void publishInSlices(ChangeEvent e, size_t sliceBytes);
  using Resend = void (LibraryStore::*)(const OptText&, ChangeEvent&) const;
  // Sets an active id and publishes it, with the scenes `resend` names for the old and new one.
  void changeActive(OptText& field, const char* name, const OptText& id, Resend resend);
  // Sets the chapter in memory to the sum of its live scenes' counts and adds it to `e`.
  void refreshChapterTotal(const std::string& chapterId, ChangeEvent& e);

  ManuscriptRepository& repo_;
  Database& db_;
  EventSink& events_;

  std::vector<Story> stories_;
  std::vector<Part> parts_;
  std::vector<Chapter> chapters_;
  std::vector<Scene> scenes_;
  OptText activeStoryId_;
  OptText activeChapterId_;
  OptText activeSceneId_;
  // Rows reloaded while held, as (collection, id), and whether the stories went out whole.
  bool loaded_ = false;  // memory has held the whole library
  bool holding_ = false;
  std::vector<std::pair<std::string, std::string>> heldRows_;
  bool heldStoriesReset_ = false;
};

}  // namespace velnor
