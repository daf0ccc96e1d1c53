#include "host/bridge/bridge_call.h"

#include "core/base/json_parse.h"

namespace velnor::host {

BridgeCall parseBridgeCall(const std::string& text) {
  BridgeCall call;
  // Containers past the limit are dropped while parsing (never built), so the id survives and
  // the call can still be answered.
  JsonReading reading = readJson(text, kMaxCallDepth);
  bool tooDeep = reading.tooDeep;
  Json& parsed = reading.value;
  if (parsed.is_discarded() || !parsed.is_object()) return call;
  auto id = parsed.find("id");
  if (id == parsed.end()) return call;
  call.id = *id;
  if (tooDeep) {
    call.error = "The call is nested more than " + std::to_string(kMaxCallDepth) + " levels deep.";
    return call;
  }
  auto method = parsed.find("method");
  if (method == parsed.end() || !method->is_string()) {
    call.error = "The call's method must be text.";
    return call;
  }
  call.method = method->get<std::string>();
  auto params = parsed.find("params");
  if (params != parsed.end() && !params->is_null()) {
    if (!params->is_object()) {
      call.error = "The params of " + call.method + " must be an object.";
      return call;
    }
    call.params = std::move(*params);
  }
  return call;
}

}  // namespace velnor::host
