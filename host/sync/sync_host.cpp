#include "host/sync/sync_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkInformation>
#include <cstdio>
#include <future>

#include "core/base/error.h"
#include "core/net/http_transport.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "host/sync/credential_key.h"

namespace velnor::host {

SyncHost::SyncHost(CoreWorker& core, StoreContext& store, const FixedConfig& config)
    : core_(core), store_(store), state_(store.dataDir() / sync::kSyncStateFileName) {
  std::string url = config.syncBaseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!net::isAllowedServiceUrl(url))
    refusal_ = "The sync service address " + url +
               " is refused: only https:// addresses, or http:// on this computer, may be used.";

  ctx_.store = &store_;
  ctx_.baseUrl = url;
  ctx_.transport = net::makeCurlTransport();
  ctx_.state = &state_;
  ctx_.log = [this](const std::string& line) { log(line); };
  ctx_.runOnStore = [this](const std::function<void()>& fn) {
    std::promise<void> done;
    core_.post([&] {
      try {
        fn();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
    done.get_future().get();
  };
  ctx_.sealer = [this]() -> const sync::CredentialSealer& { return sealer(); };
  ctx_.platformOffline = [this] { return offline_.load(); };
  ctx_.heldScenes = [this] {
    std::lock_guard lock(heldMutex_);
    return held_;
  };
  account_ = std::make_unique<sync::AccountService>(ctx_);
  controller_ =
      std::make_unique<sync::SyncController>(ctx_, *account_, [this](bool on) { setTimer(on); });

  timer_.setInterval(sync::kSyncIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { requestCycle(); });
}

SyncHost::~SyncHost() {
  stop();
}

void SyncHost::log(const std::string& line) const {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Loads the key on first use, since that may block on the secret store and so belongs on the sync
// thread. If loading throws, `sealer_` stays empty and the next call tries again.
const sync::CredentialSealer& SyncHost::sealer() {
  if (!sealer_) sealer_ = std::make_unique<sync::CredentialSealer>(loadCredentialKey(ctx_.log));
  return *sealer_;
}

sync::AccountService& SyncHost::account() {
  if (!refusal_.empty()) throw Error::invalidArgument(refusal_);
  return *account_;
}

void SyncHost::start() {
  if (!refusal_.empty()) log("[sync] " + refusal_);
  core_.post([this] { store_.sync().setApiBaseUrl(ctx_.baseUrl); });
  // Follow the account: every change of the user or the tokens restarts the engine. The store
  // belongs to the core worker, so the listener is installed there.
  core_.post([this] {
    store_.sync().setAuthListener([this] {
      controller_->noteAuthChange();
      network_.post([this] {
        if (!stopping_) controller_->authChanged();
      });
    });
  });
  network_.post(
      [this] {
        // The platform's network state, where it can tell (no backend: assume reachable).
        if (QNetworkInformation::loadBackendByFeatures(
                QNetworkInformation::Feature::Reachability)) {
          auto* info = QNetworkInformation::instance();
          auto update = [this, info] {
            offline_ = info->reachability() == QNetworkInformation::Reachability::Disconnected;
          };
          update();
          QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, update);
        }
        controller_->authChanged();
        if (!refusal_.empty()) return;
        try {
          account_->restoreSession();
        } catch (const std::exception& e) {
          // A store that cannot be read (a damaged database) leaves sync in error; the screens
          // that read the store show its message.
          log(std::string("[session-restore] failed: ") + e.what());
          core_.post([this] { store_.sync().setStatus("error"); }, "sync status");
        }
      },
      "session restore");
}

void SyncHost::stop() {
  stopping_ = true;
  QMetaObject::invokeMethod(
      &timer_, [this] { timer_.stop(); }, Qt::AutoConnection);
  network_.stop();
}

void SyncHost::setTimer(bool on) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, on] {
        if (on)
          timer_.start();
        else
          timer_.stop();
      },
      Qt::QueuedConnection);
}

void SyncHost::requestCycle() {
  // exchange() sets the flag and reads the old value in one step, so of several simultaneous
  // requests just one posts a cycle.
  if (cycleWaiting_.exchange(true)) return;
  network_.post([this] {
    // Cleared as the cycle begins, not when it ends: a request made while a cycle runs (an edit
    // it did not collect) gets a cycle of its own right after.
    cycleWaiting_ = false;
    if (!stopping_) controller_->syncNow();
  });
}

void SyncHost::holdScenes(std::set<std::string> ids) {
  std::lock_guard lock(heldMutex_);
  held_ = std::move(ids);
}

}  // namespace velnor::host
