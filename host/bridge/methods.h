#pragma once
#include "host/bridge/dispatcher.h"
#include "host/bridge/host_context.h"

class QWidget;

namespace velnor::host {

class TestSwitches;

// Registers every method the page may call.
void registerMethods(Dispatcher& dispatcher, HostContext& context);
// The test.* methods (methods_test.cpp): registered only in a test run, beside the others.
void registerTestMethods(Dispatcher& dispatcher, HostContext& context, TestSwitches& tests,
                         QWidget& window);

// The close handshake's further steps and the recovery file (methods_closing.cpp).
void registerClosingMethods(Dispatcher& dispatcher, HostContext& context);

// search.* and history.* (methods_find.cpp).
void registerFindMethods(Dispatcher& dispatcher, HostContext& context);

// scene.split, scene.mergeWithNext, their undo and library.sceneStatusCounts
// (methods_revision.cpp).
void registerRevisionMethods(Dispatcher& dispatcher, HostContext& context);

// Sync and the account (methods_sync.cpp).
void registerSyncMethods(Dispatcher& dispatcher, HostContext& context);

// update.check and update.downloadAndInstall (methods_update.cpp).
void registerUpdateMethods(Dispatcher& dispatcher, HostContext& context);

// spelling.* (methods_spelling.cpp); `window` receives the engine's changes on its thread.
void registerSpellingMethods(Dispatcher& dispatcher, HostContext& context, QWidget& window);
// test.lastContextMenu, and no native context menus: test runs only.
void registerSpellingTestMethods(Dispatcher& dispatcher, HostContext& context);

// library.importManuscript (methods_import.cpp).
void registerImportMethods(Dispatcher& dispatcher, HostContext& context);

}  // namespace velnor::host
