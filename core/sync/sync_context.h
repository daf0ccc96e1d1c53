#pragma once
// What the sync engine and the account flow share: the way onto the store's thread, the
// network, the fixed base URL and the diagnostic log.
//
// Sync work runs on a thread of its own (requests block); every touch of the store goes through
// `onStore`, which runs the function on the store's thread and waits for it, passing exceptions
// on. In tests it simply calls the function.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "core/base/app_info.h"
#include "core/net/http_transport.h"
#include "core/sync/client_version.h"

namespace velnor {
class StoreContext;
}

namespace velnor::sync {

class KeyValueFile;
class CredentialSealer;

using Logger = std::function<void(const std::string& line)>;
using StoreRunner = std::function<void(const std::function<void()>&)>;

// "present(N chars)" or "null": the only way a token is ever written to a log.
std::string describeToken(const std::optional<std::string>& token);

struct SyncContext {
  StoreRunner runOnStore;
  StoreContext* store = nullptr;  // touched only inside runOnStore
  std::shared_ptr<net::HttpTransport> transport;
  std::string baseUrl;
  KeyValueFile* state = nullptr;  // the checkpoint file
  // The sealing key, made or found on first use (may probe the secret store; sync thread).
  std::function<const CredentialSealer&()> sealer;
  std::function<bool()> platformOffline;              // true when the platform reports no network
  std::function<std::set<std::string>()> heldScenes;  // scenes with unconfirmed text
  Logger log;
  // This program's version, and the minimum the service announced last (every request notes it).
  std::string clientVersion = appinfo::kVersion;
  std::shared_ptr<AnnouncedMinimum> minimum = std::make_shared<AnnouncedMinimum>();
  // The most rows in one piece of a cycle's store work. Each piece is one trip onto the store's
  // thread, sized from the last one to take about 10 ms, so the writer's own calls (a save) wait
  // for one piece at most, never for a whole pull.
  size_t pieceRows = 2000;
  // Pulled rows the library reads again in one trip (about 10 to 20 ms of reading): each batch
  // also indexes the library's whole scene list once, so batches are not made smaller.
  size_t libraryBatchRows = 1000;
  // The most one push's body holds; 0 for kMaxPushBytes (core/sync/sync_client.h). Pending rows
  // beyond it go in further pushes of the same cycle.
  size_t pushBytes = 0;

  template <class F>
  auto onStore(F&& fn) -> decltype(fn(*store)) {
    using R = decltype(fn(*store));
    if constexpr (std::is_void_v<R>) {
      runOnStore([&] { fn(*store); });
    } else {
      std::optional<R> result;
      runOnStore([&] { result.emplace(fn(*store)); });
      return std::move(*result);
    }
  }
  void info(const std::string& line) const {
    if (log) log(line);
  }
};

}  // namespace velnor::sync
