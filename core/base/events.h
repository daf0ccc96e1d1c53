#pragma once
// Where the core's stores publish their changes. The host forwards each event to the page as
// `{topic, payload}`, in order; tests record them.
//
// Store events carry only what changed, in one shape shared by every store:
//   { "upsert": { "<collection>": [record, ...] },   // records added or replaced, by `id`
//     "remove": { "<collection>": ["id", ...] },      // records gone from memory
//     "set":    { "<field>": value, ... },            // plain fields set
//     "reset":  ["<collection>", ...] }               // collections emptied before the upserts
// Every key is optional. The topic names the store: "library", "bible", "settings", "sync",
// "editor".
#include <string>

#include "core/base/json.h"

namespace velnor {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Called on the thread that ran the operation; implementations queue, never block.
  virtual void publish(const std::string& topic, const Json& payload) = 0;
};

// Drops every event (the command line has no page).
class NullEventSink : public EventSink {
 public:
  void publish(const std::string&, const Json&) override {}
};

}  // namespace velnor
