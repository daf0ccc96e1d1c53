#pragma once
// The sync service: HTTP endpoints over a Storage, a Mailer and a Clock. One SyncServer owns one
// listening socket; handlers run on its worker threads and keep no state between requests, so
// several instances can share one PostgreSQL database.
#include <cstdint>
#include <memory>
#include <string>

#include "server/mailer.h"
#include "server/storage.h"

namespace httplib {
class Server;
}

namespace velnor {
class Clock;
}

namespace velnor::server {

struct RateLimits {
  int64_t perAddress = 60;  // attempts per window from one network address
  int64_t perAccount = 10;  // attempts per window on one account (or address being registered)
  int64_t windowSeconds = 900;
};

struct ServiceOptions {
  size_t maxBodyBytes = size_t(256) << 20;
  RateLimits rateLimits;
  std::string publicUrl;  // base of the verification link, without a trailing slash
  // argon2id cost; tests lower it.
  unsigned long long passwordOps = 2;        // crypto_pwhash_OPSLIMIT_INTERACTIVE
  size_t passwordMemory = size_t(64) << 20;  // crypto_pwhash_MEMLIMIT_INTERACTIVE
  int64_t accessTokenSeconds = 3600;
  int64_t refreshTokenSeconds = int64_t(60) * 24 * 3600;
  int64_t refreshGraceMs = 60000;
  int64_t verificationSeconds = 24 * 3600;
  int maxCodeAttempts = 5;
  size_t workerThreads = 64;
  // The oldest application version that may push (X.Y.Z), announced on every reply in the
  // header X-Velnor-Min-Client-Version; empty: none.
  std::string minClientVersion;
};

struct ServerEndpoint {
  std::string host = "127.0.0.1";
  int port = 8787;
  std::string tlsCert;
  std::string tlsKey;
};

class SyncServer {
 public:
  // Throws Error::invalidArgument for plain HTTP on an address that is not loopback
  // (net::isLoopbackHost) or unreadable TLS files.
  SyncServer(const ServerEndpoint& endpoint, Storage& storage, Mailer& mailer, const Clock& clock,
             ServiceOptions options, LogFn log);
  ~SyncServer();
  // Binds the socket; returns the port (useful with port 0). Throws Error::io on failure.
  int bind();
  // Serves until stop(); call from one thread.
  void run();
  // Safe from any thread (and from a signal-watching thread).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velnor::server
