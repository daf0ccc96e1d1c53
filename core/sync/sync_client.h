#pragma once
// The one component that talks to the sync service: the bearer token with one refresh-and-retry
// on 401, and every endpoint the application calls. What travels, the reply envelope included,
// is read and written through core/sync/wire.h.
//
// Failures throw velnor::Error: Kind::Network when no reply arrived at all (no network, refused,
// reset, 30 s without progress), Kind::Format when the reply is not JSON, Kind::Permission with
// the service's own message (or "Request failed") when it answered without success.
//
// Threads: every call blocks on the network; never call from the window's thread. A client
// holds only its construction values and may be used from several threads at once, provided
// its callbacks may be.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/app_info.h"
#include "core/base/json.h"
#include "core/net/http_transport.h"
#include "core/sync/client_version.h"
#include "core/sync/sync_types.h"
#include "core/sync/wire.h"

namespace velnor::sync {

// The longest pull reply a device reads: a service that sends more does not page its pulls.
inline constexpr std::uint64_t kMaxPullReplyBytes = std::uint64_t(512) << 20;

// The most a push's body holds before the rest go in a further push: a quarter of the body the
// service takes by default (256 MiB), so a push always fits it. A longer row (a cover is stored
// whole; covers are bounded by kMaxCoverFileBytes, core/library/cover_upload.h) goes alone.
inline constexpr std::size_t kMaxPushBytes = std::size_t(64) << 20;

// About how long `change` is as pushed text (never less).
std::size_t pushedBytes(const SyncChange& change);
// Where each push of `changes` ends (indices past its last change), in order, each push as many
// changes as fit in `maxBytes`, at least one: a single push when they all fit.
std::vector<std::size_t> pushEnds(std::span<const SyncChange> changes, std::size_t maxBytes);

class SyncClient {
 public:
  using TokenSource = std::function<std::optional<std::string>()>;
  // Renews the tokens; returns the new access token, or nothing when that failed.
  using Refresher = std::function<std::optional<std::string>()>;

  // Every reply's announced minimum version goes to `minimum` when one is given.
  SyncClient(std::shared_ptr<net::HttpTransport> transport, std::string baseUrl,
             TokenSource accessToken, Refresher refreshAuth = {},
             std::shared_ptr<AnnouncedMinimum> minimum = nullptr);

  // Sends one request and yields the envelope's `data`.
  Json request(const std::string& method, const std::string& path,
               const std::optional<Json>& body = std::nullopt);

  // `clientVersion` lets the service refuse a push from a version older than it takes.
  PushResult push(const std::string& deviceId, const std::vector<SyncChange>& changes,
                  const std::string& clientVersion = appinfo::kVersion) {
    return pushPart(deviceId, changes, clientVersion);
  }
  // The same for a part of a cycle's rows, sent as one request whatever its size (pushEnds).
  PushResult pushPart(const std::string& deviceId, std::span<const SyncChange> changes,
                      const std::string& clientVersion = appinfo::kVersion);
  // Pulls page after page from `checkpoint` until the service says no more follow, and yields
  // them together, in the order they came, with the last page's checkpoint. A page above
  // kMaxPullReplyBytes is refused (Kind::Format).
  PullResult pull(const std::string& deviceId, const std::string& checkpoint);
  // Sends the writer's choices, each with the cloud version it was decided against. Returns the
  // rows the service holds newer than that (it took none of the choices then); empty when it
  // took them all.
  std::vector<SyncChange> resolve(const std::string& deviceId,
                                  const std::vector<ConflictResolution>& resolutions,
                                  const std::string& clientVersion = appinfo::kVersion);
  AuthResult login(const std::string& email, const std::string& password);
  // An empty display name is left out of the request.
  void registerAccount(const std::string& email, const std::string& password,
                       const std::string& displayName);
  Json getMe();
  AuthResult verifyEmailCode(const std::string& code);
  void resendVerification();
  // The account the writer controls. A reset answers alike for every address; its code and a
  // new password sign this device in afresh.
  void forgotPassword(const std::string& email);
  AuthResult resetPassword(const std::string& email, const std::string& code,
                           const std::string& password);
  void changePassword(const std::string& current, const std::string& next);
  void logoutEverywhere();
  // `email` is the address the writer typed to confirm.
  void deleteAccount(const std::string& email);

  const std::string& baseUrl() const { return baseUrl_; }

 private:
  // `body` is the JSON text, moved into the request and kept there for a retry after a refresh.
  // With `refusal`, a refusal of status kCloudChangedStatus fills it and yields null instead of
  // throwing.
  // A reply above `maxReply` bytes (0: no bound) throws Error::format with `tooLarge`.
  Json send(const std::string& method, const std::string& path, std::optional<std::string> body,
            Envelope* refusal = nullptr, std::uint64_t maxReply = 0,
            const char* tooLarge = nullptr);

  std::shared_ptr<net::HttpTransport> transport_;
  std::string baseUrl_;
  TokenSource accessToken_;
  Refresher refreshAuth_;
  std::shared_ptr<AnnouncedMinimum> minimum_;
};

// Notes the minimum version a reply announces (none when it has no such header).
void noteMinimum(AnnouncedMinimum* minimum, const net::HttpResponse& reply);

// POST /auth/refresh outside `request`, so callers can tell a 401 from other failures. Throws
// Error::network when no reply came and Error::format when the body is not JSON.
struct RefreshReply {
  int status = 0;
  Json body;
};
RefreshReply postRefresh(net::HttpTransport& transport, const std::string& baseUrl,
                         const std::string& refreshToken, AnnouncedMinimum* minimum = nullptr);

// The pair a refresh reply hands out: only a 2xx reply whose envelope succeeded with both tokens
// as text; nothing for any other reply.
struct RenewedTokens {
  std::string access;
  std::string refresh;
};
std::optional<RenewedTokens> renewedTokens(const RefreshReply& reply);

}  // namespace velnor::sync
