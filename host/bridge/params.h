#pragma once
// Reading a call's params, shared by the files that register methods. Each throws
// Error::invalidArgument (or Error::database for a missing store) with a message the page shows.
#include <string>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store_context.h"
#include "host/bridge/host_context.h"

namespace velnor::host {

inline std::string requireString(const Json& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end() || !it->is_string())
    throw Error::invalidArgument(std::string("Missing text argument: ") + key);
  return it->get<std::string>();
}

inline StoreContext& storeOf(HostContext& ctx) {
  if (!ctx.store) throw Error::database("The local store is not available");
  return *ctx.store;
}

}  // namespace velnor::host
