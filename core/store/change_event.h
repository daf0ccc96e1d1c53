#pragma once
// Internal to core/store: builds one store event in the shape described in core/base/events.h
// (upsert / remove / set / reset) and publishes it. Empty events are not published.
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/json.h"

namespace velnor {

class ChangeEvent {
 public:
  ChangeEvent& reset(const char* collection) {
    payload_["reset"].push_back(collection);
    return *this;
  }
  template <class R>
  ChangeEvent& upsert(const char* collection, const R& record) {
    payload_["upsert"][collection].push_back(Json(record));
    return *this;
  }
  template <class R>
  ChangeEvent& upsertAll(const char* collection, const std::vector<R>& records) {
    Json& list = payload_["upsert"][collection];
    if (list.is_null()) list = Json::array();
    for (const auto& r : records) list.push_back(Json(r));
    return *this;
  }
  ChangeEvent& remove(const char* collection, const std::string& id) {
    payload_["remove"][collection].push_back(id);
    return *this;
  }
  ChangeEvent& set(const std::string& field, Json value) {
    payload_["set"][field] = std::move(value);
    return *this;
  }
  // Takes the rows upserted into `collection` out of the event (an empty array when there are
  // none).
  Json takeUpserts(const char* collection) {
    Json rows = Json::array();
    auto upsert = payload_.find("upsert");
    if (upsert == payload_.end()) return rows;
    auto it = upsert->find(collection);
    if (it == upsert->end()) return rows;
    rows = std::move(*it);
    upsert->erase(collection);
    if (upsert->empty()) payload_.erase("upsert");
    return rows;
  }
  bool empty() const { return payload_.empty(); }
  const Json& payload() const { return payload_; }
  void publish(EventSink& sink, const char* topic) {
    if (!payload_.empty()) sink.publish(topic, payload_);
  }

 private:
  Json payload_ = Json::object();
};

}  // namespace velnor
