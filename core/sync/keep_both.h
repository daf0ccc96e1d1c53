#pragma once
// "Keep both" for a scene in conflict: once this device's version is kept, the other device's
// version becomes a new scene right after it, titled with " (other device)".
//
// Errors: Error::notFound when the kept scene is no longer here; database errors pass on, with
// nothing written (one transaction). Store thread only.
#include <string>

#include "core/base/json.h"

namespace velnor {
class StoreContext;
}

namespace velnor::sync {

inline constexpr const char* kOtherDeviceSuffix = " (other device)";

// Inserts `otherVersion` (a scenes row as the service sent it) after `sceneId` in that scene's
// chapter. The scenes after it move down by ordinary field updates, so they go out with the next
// push: a reorder is never synchronised. The library in memory and the page follow. Returns the
// new scene's id.
std::string addOtherVersionAfter(StoreContext& store, const std::string& sceneId,
                                 const Json& otherVersion);

}  // namespace velnor::sync
