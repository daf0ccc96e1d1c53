#pragma once
// Everything the bridge's handlers may use. Owned by the application object
// (host/app/application.h) and alive for the whole run. Nothing here is for tests only: what a
// test run changes is in host/app/test_switches.h.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/base/config.h"
#include "core/base/json.h"
#include "core/platform/file_system.h"
#include "core/platform/path_grants.h"
#include "host/services/dialogs.h"

namespace velnor {
class LibraryPageView;
class StoreContext;
}  // namespace velnor

namespace velnor::update {
class UpdateService;
}

namespace velnor::host {

class SyncHost;
class CoreWorker;
class SpellingHost;

struct HostContext {
  DialogService* dialogs = nullptr;
  UrlOpener* urls = nullptr;
  PathGrants grants;
  FixedConfig config;
  StoreContext* store = nullptr;             // used on the core worker thread only
  LibraryPageView* libraryPage = nullptr;    // the page's share of the library; core worker only
  SyncHost* sync = nullptr;                  // sync and the account (host/sync/sync_host.h)
  std::function<void()> restart;             // window thread
  update::UpdateService* updates = nullptr;  // used on updateWorker's thread only
  CoreWorker* updateWorker = nullptr;
  CoreWorker* core = nullptr;            // the core worker, which owns `store`
  CoreWorker* importWorker = nullptr;    // reads outside files without holding up the core
  std::function<void()> closeReady;      // window thread
  std::function<void()> closePending;    // window thread: the page still works on the close
  std::function<void()> closeCancelled;  // window thread: the writer kept the window
  std::filesystem::path dataDir;         // the database's folder (the recovery file lives there)
  Files* files = &systemFiles();         // every whole-file write goes through it; any thread
  SpellingHost* spelling = nullptr;      // the engine's dictionaries (host/app/spelling_host.h)
};

}  // namespace velnor::host
