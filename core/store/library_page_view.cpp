/*
 * Rewrites the store's library events into what the page should see and passes them downstream.
 * Each event is filtered against the open story, then given the story figures that changed, and is
 * sent only if something is left. The remembered story, held row ids and last-sent figures mirror
 * the page, so later events can be worked out as differences. A snapshot refills the page and
 * brings that mirror in line with it.
 */
#include "core/store/library_page_view.h"

#include "core/store/library_store.h"
#include "core/store/story_figures.h"

namespace velnor {
namespace {

constexpr const char* kTopic = "library";
constexpr const char* kRowLists[] = {"parts", "chapters", "scenes"};

// Gives a pointer into the payload, valid only as long as the payload is, or null when the kind or
// the collection is absent.
const Json* listIn(const Json& payload, const char* kind, const std::string& collection) {
  auto k = payload.find(kind);
  if (k == payload.end()) return nullptr;
  auto c = k->find(collection);
  return c == k->end() ? nullptr : &*c;
}

bool resets(const Json& payload, const std::string& collection) {
  auto r = payload.find("reset");
  if (r == payload.end()) return false;
  for (const auto& c : *r)
    if (c == collection) return true;
  return false;
}

void push(Json& out, const char* kind, const std::string& collection, Json value) {
  Json& list = out[kind][collection];
  if (list.is_null()) list = Json::array();
  list.push_back(std::move(value));
}

// An unset id becomes an explicit null, so the field is still present in the event.
Json optJson(const OptText& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

// The active scene is matched by id before the story is looked at, so it is kept even when it lies
// in another story. With no open story, nothing else matches.
bool LibraryPageView::forPage(const Json& record) const {
  const OptText& scene = store_->activeSceneId();
  if (scene && record.value("id", "") == *scene) return true;
  auto story = record.find("story_id");
  return story_ && story != record.end() && story->is_string() && *story == *story_;
}

// Relies on story_ already naming the story to send. The held ids are rebuilt together with the
// rows, and each list is created up front so that a story without rows still yields empty arrays.
void LibraryPageView::addStoryRows(Json& out) {
  for (const char* c : kRowLists) {
    held_[c].clear();
    out["upsert"][c] = Json::array();
  }
  const OptText& scene = store_->activeSceneId();
  auto ours = [&](const std::string& storyId) { return story_ && storyId == *story_; };
  for (const auto& p : store_->parts())
    if (ours(p.story_id)) {
      note("parts", p.id);
      out["upsert"]["parts"].push_back(Json(p));
    }
  for (const auto& c : store_->chapters())
    if (ours(c.story_id)) {
      note("chapters", c.id);
      out["upsert"]["chapters"].push_back(Json(c));
    }
  for (const auto& s : store_->scenes())
    if (ours(s.story_id) || (scene && s.id == *scene)) {
      note("scenes", s.id);
      // Scenes go through the store's page form instead of a plain conversion, so the rules for
      // scene text apply here too.
      out["upsert"]["scenes"].push_back(store_->sceneForPage(s));
    }
}

void LibraryPageView::publish(const std::string& topic, const Json& payload) {
  // Until a store is attached, library events also pass through unfiltered.
  if (topic != kTopic || !store_) {
    downstream_.publish(topic, payload);
    return;
  }
  Json out = Json::object();
  // The stories and the plain fields reach the page as they are.
  if (resets(payload, "stories")) out["reset"].push_back("stories");
  if (const Json* l = listIn(payload, "upsert", "stories")) out["upsert"]["stories"] = *l;
  if (const Json* l = listIn(payload, "remove", "stories")) out["remove"]["stories"] = *l;
  if (auto set = payload.find("set"); set != payload.end()) out["set"] = *set;

  // On a change of story, the payload's own part, chapter and scene changes are not read: the
  // three lists are refilled from the store's memory instead. story_ is updated first because
  // addStoryRows filters by it.
  if (store_->activeStoryId() != story_) {
    story_ = store_->activeStoryId();
    for (const char* c : kRowLists) out["reset"].push_back(c);
    addStoryRows(out);
  } else {
    for (const char* c : kRowLists) {
      auto& held = held_[c];
      if (resets(payload, c)) {
        out["reset"].push_back(c);
        held.clear();
      }
      if (const Json* l = listIn(payload, "upsert", c))
        for (const auto& record : *l) {
          std::string id = record.value("id", "");
          if (forPage(record)) {
            held.insert(id);
            push(out, "upsert", c, record);
          } else if (held.erase(id)) {
            // If story A is open and a held scene arrives with story B as its story_id, the page
            // gets a removal in place of the upsert. A row the page never held produces nothing.
            push(out, "remove", c, id);  // it left the open story
          }
        }
      if (const Json* l = listIn(payload, "remove", c))
        for (const auto& id : *l)
          if (id.is_string() && held.erase(id.get<std::string>())) push(out, "remove", c, id);
    }
  }
  addFigures(payload, out);
  if (!out.empty()) downstream_.publish(kTopic, out);
}

void LibraryPageView::addFigures(const Json& payload, Json& out) {
  // Before the rows are in memory the store counts the figures itself and sends them along.
  if (const Json* given = listIn(payload, "upsert", "figures")) {
    // Figures sent by the store are recorded as last sent, so later counts are compared with them.
    for (const auto& f : *given) {
      figures_[f.value("id", "")] = f;
      push(out, "upsert", "figures", f);
    }
    return;
  }
  if (!store_->loaded()) return;
  // A removed row no longer names its story, so a removal (or a reset) counts every story again.
  bool all = payload.contains("reset") || listIn(payload, "remove", "stories");
  std::unordered_set<std::string> touched;
  if (const Json* l = listIn(payload, "upsert", "stories"))
    for (const auto& s : *l) touched.insert(s.value("id", ""));
  for (const char* c : kRowLists) {
    if (listIn(payload, "remove", c)) all = true;
    if (const Json* l = listIn(payload, "upsert", c))
      for (const auto& r : *l) {
        auto story = r.find("story_id");
        // Rows of every story count here, not just the open one's, since each story has figures of
        // its own.
        if (story != r.end() && story->is_string()) touched.insert(story->get<std::string>());
      }
  }
  if (!all && touched.empty()) return;
  auto figures = storyFigures(store_->stories(), store_->parts(), store_->chapters(),
                              store_->scenes(), all ? nullptr : &touched);
  for (const auto& [id, f] : figures) {
    Json j = f.toJson();
    auto it = figures_.find(id);
    // Figures equal to those last sent are skipped, so an edit that leaves the counts alone adds
    // nothing to the event.
    if (it != figures_.end() && it->second == j) continue;
    push(out, "upsert", "figures", j);
    // The move must follow the push, which takes its own copy of j.
    figures_[id] = std::move(j);
  }
  for (auto it = figures_.begin(); it != figures_.end();) {
    // After a full count, any story missing from the result is gone. After a partial count only
    // touched stories can be judged: with A and B remembered and only A touched, B's absence
    // proves nothing and it stays.
    bool gone =
        all ? !figures.count(it->first) : (touched.count(it->first) && !figures.count(it->first));
    if (gone) {
      push(out, "remove", "figures", it->first);
      it = figures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Needs an attached store. It also resets this object's own record of the page, so the result has
// to reach the page for later events to make sense.
Json LibraryPageView::snapshot() {
  Json out = Json::object();
  for (const char* c : {"stories", "figures", "parts", "chapters", "scenes"})
    out["reset"].push_back(c);
  out["upsert"]["stories"] = Json(store_->stories());
  story_ = store_->activeStoryId();
  addStoryRows(out);
  out["upsert"]["figures"] = Json::array();
  if (store_->loaded()) {
    // Cleared before refilling, so figures of stories that no longer exist are not sent again.
    figures_.clear();
    for (auto& [id, f] :
         storyFigures(store_->stories(), store_->parts(), store_->chapters(), store_->scenes())) {
      figures_[id] = f.toJson();
    }
  }
  // Before the rows are in memory, the figures the store counted in the database.
  for (const auto& [id, f] : figures_) out["upsert"]["figures"].push_back(f);
  out["set"] = Json{{"activeStoryId", optJson(store_->activeStoryId())},
                    {"activeChapterId", optJson(store_->activeChapterId())},
                    {"activeSceneId", optJson(store_->activeSceneId())}};
  return out;
}

}  // namespace velnor
