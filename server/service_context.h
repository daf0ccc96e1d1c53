#pragma once
// What every endpoint of the service works with: the storage, the mailer, the clock, the
// options and the log. Owned by the SyncServer, which outlives its endpoints; shared read-only
// by the worker threads (the storage and the mailer are thread-safe themselves).
#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/base/clock.h"
#include "server/mailer.h"
#include "server/service.h"
#include "server/storage.h"

namespace velnor::server {

struct ServiceContext {
  Storage& storage;
  Mailer& mailer;
  const Clock& clock;
  ServiceOptions opt;
  LogFn log;
  // When the next sweep is due (service clock, unix seconds); 0: at the first request.
  mutable std::atomic<int64_t> nextSweep{0};

  int64_t nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
  }
  int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch())
        .count();
  }
};

}  // namespace velnor::server
