#pragma once
// Reading one call from the page: `{"id": …, "method": "…", "params": {…}}`. Pure and
// thread-safe (no Qt), so the dispatcher's checks can be tested on their own.
#include <optional>
#include <string>

#include "core/base/json.h"

namespace velnor::host {

// Lists and objects inside each other that a call may hold. Handlers copy and print their
// params recursively; a page bug (or a hostile script) must not overflow the stack.
constexpr int kMaxCallDepth = 64;

struct BridgeCall {
  // Nothing when the text has no id to answer to (not JSON, not an object, no "id").
  std::optional<Json> id;
  std::string method;
  Json params = Json::object();  // absent or null params are an empty object
  // Non-empty when the call is malformed; the answer is then this error.
  std::string error;
};

BridgeCall parseBridgeCall(const std::string& text);

}  // namespace velnor::host
