#pragma once
// Sync and the account inside the program: a thread of its own for the requests, the engine
// controller, the 30-second timer, the platform's network state and the sealing key. Bridge
// handlers reach it through HostContext::sync.
//
// Threads: built and destroyed on the window's thread. `network()` is the worker on which the
// account calls and cycles run; every store access from there hops to the core worker.
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/base/config.h"
#include "core/sync/account_service.h"
#include "core/sync/credential_seal.h"
#include "core/sync/key_value_file.h"
#include "core/sync/sync_controller.h"
#include "host/bridge/core_worker.h"

namespace velnor {
class StoreContext;
}

namespace velnor::host {

class SyncHost {
 public:
  SyncHost(CoreWorker& core, StoreContext& store, const FixedConfig& config);
  ~SyncHost();

  // Starts the controller and restores the session (window thread, once).
  void start();
  // Finishes the running request or cycle, then stops the thread.
  void stop();

  CoreWorker& network() { return network_; }
  // Empty when the configured address may be used; otherwise why not.
  const std::string& refusal() const { return refusal_; }

  // Sync thread.
  sync::AccountService& account();
  sync::SyncController& controller() { return *controller_; }

  // Any thread: asks for one cycle unless one is already waiting to begin.
  void requestCycle();
  // Core thread: the scenes whose text the editor has not had confirmed yet.
  void holdScenes(std::set<std::string> ids);

 private:
  void log(const std::string& line) const;
  const sync::CredentialSealer& sealer();
  void setTimer(bool on);

  CoreWorker& core_;
  StoreContext& store_;
  CoreWorker network_{"velnor-sync"};
  std::string refusal_;
  sync::KeyValueFile state_;
  sync::SyncContext ctx_;
  std::unique_ptr<sync::AccountService> account_;
  std::unique_ptr<sync::SyncController> controller_;
  std::unique_ptr<sync::CredentialSealer> sealer_;  // sync thread
  QTimer timer_;                                    // window thread
  std::atomic<bool> cycleWaiting_{false};
  std::atomic<bool> stopping_{false};  // queued work that has not begun is skipped
  std::atomic<bool> offline_{false};
  mutable std::mutex heldMutex_;
  std::set<std::string> held_;
};

}  // namespace velnor::host
