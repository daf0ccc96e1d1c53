#pragma once
// What the page holds of the library, between the `LibraryStore` and the host's event sink.
// The store keeps every story's rows in memory (search, sync and exports read them); the page
// gets only:
//   - "stories": every live story, as the store holds it;
//   - "figures": each story's card figures (`StoryFigures`), sent again whenever they change
//     (worked out from memory once the store has loaded; before that, as the store sends them);
//   - "parts", "chapters", "scenes": the open story's rows (and the active scene's, when it lies
//     outside that story), with the store's rules for scene text.
// Opening another story resets those three collections and sends the new story's rows in the
// same event as the active id. A row the page holds that leaves the open story is removed.
//
// Events on other topics pass through unchanged. Not thread-safe: the thread that runs the
// store (the host's core worker). The downstream sink must outlive the view; `attach` must be
// called before the first library event, with a store that outlives the view's use.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/base/events.h"
#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class LibraryStore;

class LibraryPageView : public EventSink {
 public:
  explicit LibraryPageView(EventSink& downstream) : downstream_(downstream) {}

  void attach(const LibraryStore& store) { store_ = &store; }

  void publish(const std::string& topic, const Json& payload) override;

  // The page's whole share of the library as one event payload (every collection reset and
  // refilled, every field set); what is sent afterwards follows from it.
  Json snapshot();

 private:
  bool forPage(const Json& record) const;
  // The open story's rows, as `e` upserts them after resetting the three collections.
  void addStoryRows(Json& out);
  // Figures of the stories this payload touched (all when it removed or reset rows), upserted
  // into `out` where they differ from what the page holds.
  void addFigures(const Json& payload, Json& out);
  void note(const std::string& collection, const std::string& id) { held_[collection].insert(id); }

  EventSink& downstream_;
  const LibraryStore* store_ = nullptr;
  OptText story_;  // the open story the page holds the rows of
  std::unordered_map<std::string, std::unordered_set<std::string>> held_;
  std::unordered_map<std::string, Json> figures_;  // as last sent, by story id
};

}  // namespace velnor
