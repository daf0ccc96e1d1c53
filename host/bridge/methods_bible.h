#pragma once
#include "host/bridge/dispatcher.h"
#include "host/bridge/host_context.h"

namespace velnor::host {

// bible.renameCategory, bible.readImage, relationships, the story's own fields and their
// templates, and corkboard.drop.
void registerBibleMethods(Dispatcher& dispatcher, HostContext& context);

}  // namespace velnor::host
