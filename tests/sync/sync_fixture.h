/*
 * Wires a real store, account service and sync controller to a given transport through one context
 * of pointers and callbacks. signIn() stores the user and tokens and starts the engine; after that
 * cycle() advances the clock by a second and syncs, and scalar() and logged() read back the
 * database and the log. Tests change held and the context's callbacks between cycles, and the
 * services see it because they work on the same context. Time moves only through tick().
 */
#pragma once
// One device for the sync tests: its own data folder and store, a checkpoint file, and the
// account, controller and engine on a given service, with store calls run inline.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/random.h"
#include "core/store/database.h"
#include "core/store/key_value_repository.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/sync/account_service.h"
#include "core/sync/credential_seal.h"
#include "core/sync/key_value_file.h"
#include "core/sync/sync_controller.h"
#include "tests/store/store_fixture.h"

namespace velnor::testing {

struct Device {
  explicit Device(std::shared_ptr<net::HttpTransport> transport,
                  std::string baseUrl = "https://sync.velnor.app")
      : clock(at("2024-03-10T12:00:00.000Z")),
        state(dir.path() / "data" / sync::kSyncStateFileName),
        sealer(std::string(32, 'k')) {
    ctx.store = &store;
    ctx.transport = std::move(transport);
    ctx.baseUrl = std::move(baseUrl);
    ctx.state = &state;
    ctx.runOnStore = [](const std::function<void()>& fn) { fn(); };
    ctx.sealer = [this]() -> const sync::CredentialSealer& { return sealer; };
    ctx.log = [this](const std::string& line) { lines.push_back(line); };
    ctx.heldScenes = [this] { return held; };
    account = std::make_unique<sync::AccountService>(ctx);
    controller = std::make_unique<sync::SyncController>(ctx, *account, [](bool) {});
    store.sync().setAuthListener([this] { controller->noteAuthChange(); });
  }

  void signIn(const std::string& token = "access-1") {
    store.sync().setUser(Json{{"id", "u1"}, {"email", "ann@example.com"}});
    store.sync().setTokens(token, "refresh-1");
    controller->authChanged();  // starts the engine and runs its first cycle
  }
  sync::CycleResult cycle() {
    tick();
    return controller->syncNow();
  }
  void tick(int ms = 1000) { clock.advance(std::chrono::milliseconds(ms)); }

  // Returns the first column of the first row as text. "<no row>" and "NULL" keep a missing row
  // and a null value apart from an empty string.
  std::string scalar(const std::string& sql, const std::vector<SqlValue>& values = {}) {
    auto q = store.database().query(sql);
    q.bindAll(values);
    if (!q.step()) return "<no row>";
    return q.isNull(0) ? "NULL" : q.getText(0);
  }
  bool logged(const std::string& prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // The order matters: the store needs the folder and clock first, and destruction runs backwards,
  // so the controller and account go before the context and store they use.
  TempDir dir;
  FakeClock clock;
  RecordingSink sink;
  StoreContext store{dir.path() / "data", clock, SecureRandom::instance(), sink};
  sync::KeyValueFile state;
  sync::CredentialSealer sealer;
  std::set<std::string> held;
  std::vector<std::string> lines;
  sync::SyncContext ctx;
  std::unique_ptr<sync::AccountService> account;
  std::unique_ptr<sync::SyncController> controller;
};

}  // namespace velnor::testing
