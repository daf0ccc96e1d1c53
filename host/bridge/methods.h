#pragma once
#include "host/bridge/dispatcher.h"
#include "host/bridge/host_context.h"

namespace velnor::host {

// Registers every method the page may call.
void registerMethods(Dispatcher& dispatcher, HostContext& context);
// update.check and update.downloadAndInstall (methods_update.cpp).
void registerUpdateMethods(Dispatcher& dispatcher, HostContext& context);

}  // namespace velnor::host
