#pragma once
// The core side of the scene editor: the save sequence, the snapshot clock and the writing
// sessions of one editor view.
//
// A save stores the scene's content and count (marking it for sync), brings its chapter's
// total up to date, and then takes a snapshot when at least 30 minutes have passed since the
// last one. The snapshot clock starts when the editor view opens (`viewOpened`), not when a
// scene opens, and is shared by every scene shown in that view. A failed step throws with the
// database's message; no snapshot is taken and the snapshot clock stays where it was.
//
// A writing session remembers the scene's word count when it opened (its baseline); closing
// it records the growth since then, never less than zero.
//
// Not thread-safe: one thread at a time (the host's core worker). The store context must
// outlive the service; it is read on each call, so the database may open after construction.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "core/base/clock.h"

namespace velnor {

class StoreContext;

class EditorService {
 public:
  static constexpr std::chrono::milliseconds kSnapshotInterval{30 * 60 * 1000};

  explicit EditorService(StoreContext& store);

  // The editor view opened (again): the snapshot clock starts now.
  void viewOpened();

  struct SaveResult {
    int64_t chapterWordCount = 0;  // the scene's chapter total after the save
    bool snapshotTaken = false;
  };
  // Saves the scene's text as the editor produced it.
  SaveResult saveScene(const std::string& sceneId, const std::string& content, int64_t wordCount);

  // Opens a session for a scene shown in the editor; returns its id.
  std::string openSession(const std::string& sceneId, const std::string& storyId,
                          int64_t baselineWordCount);
  // Closes a session opened here with the scene's current count; returns the words recorded.
  // Throws Error::notFound for a session this service did not open or already closed.
  int64_t closeSession(const std::string& sessionId, int64_t wordCount);

 private:
  StoreContext& store_;
  TimePoint lastSnapshot_;
  std::map<std::string, int64_t> baselines_;  // open sessions by id
};

}  // namespace velnor
