#pragma once
// The sync service: HTTP endpoints over a Storage, a Mailer and a Clock. One SyncServer owns one
// listening socket; handlers run on its worker threads and keep no state between requests, so
// several instances can share one PostgreSQL database.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  // Registrations, codes and resends per window on one account (or address being registered).
  // Sign-in is never refused per account: see the sign-in delays below.
  int64_t perAccount = 10;
  int64_t windowSeconds = 900;
  // After a failed sign-in, the pair (account, network address) waits this long, doubling with
  // each further failure up to the most; a success clears it. Other addresses are not slowed.
  int64_t failureDelayMs = 1000;
  int64_t failureDelayMaxMs = 30000;
  // Past this many failures on one account in an hour, from any address, every address waits
  // `slowedSignInMs` before each attempt on it, the owner's first too: slowed, never blocked.
  int64_t accountFailuresPerHour = 50;
  int64_t slowedSignInMs = 10000;
};

// Bounds on connections, so that slow or idle clients cannot hold the service's workers.
struct ConnectionLimits {
  int64_t headerSeconds = 10;  // from the connection (or the last reply) to a whole request head
  // A body must keep coming: at most this long without a byte, and in all at most
  // bodySeconds + its length at bodyMinBytesPerSecond.
  int64_t bodyIdleSeconds = 10;
  int64_t bodySeconds = 30;
  int64_t bodyMinBytesPerSecond = 64 * 1024;
  int64_t keepAliveSeconds = 5;  // how long a connection may wait idle for its next request
  // Connections open at once; past it the one waiting longest for its request is closed.
  size_t maxConnections = 512;
  // Bodies of requests without a token (sign-in, registration) are far smaller than this.
  size_t anonymousBodyBytes = 16 * 1024;
  int pullsPerAccount = 4;  // pulls of one account served at once; more get 429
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
  ConnectionLimits connections;
  // How often expired sessions and tokens, old rate-limit entries and accounts unverified for
  // `unverifiedSeconds` are removed.
  int64_t sweepSeconds = 3600;
  int64_t unverifiedSeconds = int64_t(7) * 24 * 3600;
  size_t pendingPerAddress = 3;  // registrations waiting for their code, per address
  // The oldest application version that may push (X.Y.Z), announced on every reply in the
  // header X-Velnor-Min-Client-Version; empty: none.
  std::string minClientVersion;
  // A pull reply holds at most this many changed rows or this much of their data, whichever
  // comes first (a device pulls again from the checkpoint it ends with).
  size_t pullRows = 5000;
  size_t pullBytes = size_t(16) << 20;
  // Peers (canonical addresses) whose X-Forwarded-For names the client: a load balancer's.
  std::vector<std::string> trustedProxies;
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
