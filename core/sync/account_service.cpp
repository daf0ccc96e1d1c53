/*
 * Carries a sign-in through its whole life: the service call, the session kept on the device, its
 * renewal and its end. A session lives in two places that change together, the plain tokens in the
 * store's sync state and their sealed copies in the settings, which restoreSession reads back at
 * the next start. Network calls run on the calling thread, while store access goes through
 * ctx_.onStore. Calls that need a session take their client from signedInClient, whose renewal
 * handler leads to refreshAuth, and the ways out of a session meet in clearStored.
 */
#include "core/sync/account_service.h"

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/store/database.h"
#include "core/store/key_value_repository.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/store/synced_schema.h"
#include "core/sync/credential_seal.h"
#include "core/sync/sync_client.h"

namespace velnor::sync {
namespace {

// A setting that was never written and one that was blanked read alike, which lets clearStored
// write empty text instead of deleting rows.
std::string stored(StoreContext& s, const char* key) {
  return s.keyValue().getSetting(key).value_or("");
}

// Strips all trailing slashes, so that a base URL configured once with and once without them still
// counts as the same issuer.
std::string withoutSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

Json AccountService::login(const std::string& email, const std::string& password) {
  // There is no session yet, so the token callback yields nothing and the refresh handler is left
  // empty.
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [] { return std::optional<std::string>(); }, {}, ctx_.minimum);
  AuthResult auth = client.login(email, password);
  // Only an explicit false holds the sign-in back. A reply without the field, or with a value that
  // is not a boolean, goes on as verified.
  Json verified = auth.user.value("email_verified", Json(true));
  if (verified.is_boolean() && !verified.get<bool>()) {
    std::lock_guard lock(pendingMutex_);
    // Held in memory only, so a restart loses it and the writer has to log in again to get a code
    // accepted. A later unverified login replaces it.
    pendingVerification_ = auth.accessToken;
    return Json{{"view", "verify"}};
  }
  completeSignIn(auth);
  return Json{{"view", "signedIn"}};
}

void AccountService::registerAccount(const std::string& email, const std::string& password,
                                     const std::string& displayName) {
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [] { return std::optional<std::string>(); }, {}, ctx_.minimum);
  client.registerAccount(email, password, displayName);
}

void AccountService::verifyEmailCode(const std::string& code) {
  std::optional<std::string> token;
  {
    std::lock_guard lock(pendingMutex_);
    // Copied out under the lock, so the mutex is not held during the network call below.
    token = pendingVerification_;
  }
  if (!token) throw Error::invalidArgument("No sign-in is waiting for a verification code");
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [token] { return token; }, {}, ctx_.minimum);
  std::string trimmed = code;
  // Trims a pasted code: " 12 " loses its first character, then everything after the "2". A code
  // of blanks alone ends up empty, because npos clears it here and npos + 1 is 0 in the next line.
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
  AuthResult auth = client.verifyEmailCode(trimmed);
  // Not reached when the call above throws, so the token stays pending and another code can be
  // tried.
  forgetPendingVerification();
  completeSignIn(auth);
}

void AccountService::resendVerification() {
  std::optional<std::string> token;
  {
    std::lock_guard lock(pendingMutex_);
    token = pendingVerification_;
  }
  if (!token) throw Error::invalidArgument("No sign-in is waiting for a verification code");
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [token] { return token; }, {}, ctx_.minimum);
  client.resendVerification();
}

void AccountService::forgetPendingVerification() {
  std::lock_guard lock(pendingMutex_);
  pendingVerification_.reset();
}

void AccountService::completeSignIn(const AuthResult& auth) {
  const CredentialSealer& sealer = ctx_.sealer();
  // Sealing comes before the store is touched, so a failure here leaves neither the memory nor the
  // settings half changed.
  std::string access = sealer.seal(auth.accessToken);
  std::string refresh = sealer.seal(auth.refreshToken);
  ctx_.onStore([&](StoreContext& s) {
    s.sync().setUser(auth.user);
    s.sync().setTokens(auth.accessToken, auth.refreshToken);
    auto& kv = s.keyValue();
    kv.setSetting("sync_access_token", access);
    kv.setSetting("sync_refresh_token", refresh);
    kv.setSetting("sync_user", auth.user.dump());
    // restoreSession compares this with the service in use before it sends a token. storeTokens
    // leaves it alone, since a renewal comes from the same service.
    kv.setSetting(kTokenIssuerKey, withoutSlash(ctx_.baseUrl));
  });
}

void AccountService::storeTokens(const std::string& access, const std::string& refresh) {
  const CredentialSealer& sealer = ctx_.sealer();
  std::string sealedAccess = sealer.seal(access);
  std::string sealedRefresh = sealer.seal(refresh);
  ctx_.onStore([&](StoreContext& s) {
    s.sync().setTokens(access, refresh);
    s.keyValue().setSetting("sync_access_token", sealedAccess);
    s.keyValue().setSetting("sync_refresh_token", sealedRefresh);
  });
}

// Must run on the store thread, so callers wrap it in onStore. The open conflicts go with the
// session, and the blank settings make the next restoreSession stay signed out.
void AccountService::clearStored(StoreContext& s) {
  s.sync().clearAuth();
  s.sync().setConflicts(Json::array());
  auto& kv = s.keyValue();
  kv.setSetting("sync_access_token", "");
  kv.setSetting("sync_refresh_token", "");
  kv.setSetting("sync_user", "");
  kv.setSetting(kTokenIssuerKey, "");
}

void AccountService::signOut() {
  forgetPendingVerification();
  // The session ends on the service too, so the tokens are worthless wherever a copy went. The
  // device signs out even when the service cannot be reached.
  auto access = ctx_.onStore([&](StoreContext& s) { return s.sync().accessToken(); });
  if (access && !access->empty()) {
    try {
      // Built without a refresh handler, so ending the session does not go through refreshAuth to
      // renew a token that is about to be dropped.
      SyncClient client(
          ctx_.transport, ctx_.baseUrl, [access] { return access; }, {}, ctx_.minimum);
      client.request("POST", path::kLogout);
    } catch (const std::exception& e) {
      ctx_.info(std::string("[account] the service did not end the session: ") + e.what());
    }
  }
  ctx_.onStore([&](StoreContext& s) { clearStored(s); });
}

void AccountService::requestPasswordReset(const std::string& email) {
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [] { return std::optional<std::string>(); }, {}, ctx_.minimum);
  client.forgotPassword(email);
}

void AccountService::resetPassword(const std::string& email, const std::string& code,
                                   const std::string& password) {
  SyncClient client(
      ctx_.transport, ctx_.baseUrl, [] { return std::optional<std::string>(); }, {}, ctx_.minimum);
  std::string trimmed = code;
  trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
  trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
  AuthResult auth = client.resetPassword(email, trimmed, password);
  // A login still waiting for its code is superseded by the session this reset opens.
  forgetPendingVerification();
  completeSignIn(auth);
}

SyncClient AccountService::signedInClient() {
  auto signedIn = ctx_.onStore([](StoreContext& s) {
    const auto& token = s.sync().accessToken();
    return !s.sync().user().is_null() && token && !token->empty();
  });
  if (!signedIn) throw Error::invalidArgument("Sign in to sync first");
  // The token is read from the store each time the client asks, so a request repeated after a
  // renewal carries the new one. Both callbacks hold `this`, so the client must not outlive the
  // service object.
  return SyncClient(
      ctx_.transport, ctx_.baseUrl,
      [this] { return ctx_.onStore([](StoreContext& s) { return s.sync().accessToken(); }); },
      [this] { return refreshAuth(); }, ctx_.minimum);
}

void AccountService::changePassword(const std::string& current, const std::string& next) {
  signedInClient().changePassword(current, next);
}

void AccountService::signOutEverywhere() {
  signedInClient().logoutEverywhere();
  ctx_.info("[account] every session ended — signing out");
  ctx_.onStore([&](StoreContext& s) { clearStored(s); });
}

void AccountService::deleteAccount(const std::string& confirmEmail) {
  // Comes first because it throws on refusal: the local session and the rows' sync state change
  // only once the service has agreed.
  signedInClient().deleteAccount(confirmEmail);
  ctx_.info("[account] the account was deleted — signing out, the library stays");
  ctx_.onStore([&](StoreContext& s) {
    clearStored(s);
    // The service holds none of the library any more: an account signed into later gets all of
    // it (what was deleted here stays so, and is not sent).
    s.database().transaction([&] {
      // The names come from the schema because SQL cannot bind a table name as a parameter.
      // Clearing server_updated_at drops the time that tied a row to the deleted account.
      for (const std::string& table : syncedTableNames())
        s.database().execute("UPDATE " + table +
                                 " SET sync_status = 'pending_push', server_updated_at = NULL"
                                 " WHERE deleted_at IS NULL",
                             {});
    });
  });
}

void AccountService::restoreSession() {
  struct Stored {
    std::string access, refresh, user, issuer;
  };
  // All four values are read in one visit to the store, so no other store work can change the
  // session between them.
  Stored v = ctx_.onStore([&](StoreContext& s) {
    return Stored{stored(s, "sync_access_token"), stored(s, "sync_refresh_token"),
                  stored(s, "sync_user"), stored(s, kTokenIssuerKey)};
  });
  auto describe = [](const std::string& value) {
    return value.empty() ? std::string("EMPTY") : describeToken(value);
  };
  ctx_.info("[session-restore] storage: access " + describe(v.access) + " refresh " +
            describe(v.refresh) + " userJson " + describe(v.user));
  // The issuer is not part of this test, since a session without one is still usable and gets a
  // default below.
  if (v.access.empty() || v.refresh.empty() || v.user.empty()) {
    ctx_.info("[session-restore] one or more stored values is empty — staying signed out");
    return;
  }
  // Tokens from another service are never sent to this one. Sessions stored before the issuer
  // was recorded came from the built-in service.
  std::string issuer = v.issuer.empty() ? std::string(kDefaultSyncBaseUrl) : v.issuer;
  if (withoutSlash(issuer) != withoutSlash(ctx_.baseUrl)) {
    ctx_.info("[session-restore] the stored session belongs to another sync service — signing out");
    ctx_.onStore([&](StoreContext& s) { clearStored(s); });
    return;
  }

  const CredentialSealer& sealer = ctx_.sealer();
  std::string access = sealer.open(v.access);
  std::string refresh = sealer.open(v.refresh);
  // Values written in the clear by an earlier version are sealed now.
  if (!sealer.unseal(v.access) || !sealer.unseal(v.refresh)) {
    std::string a = sealer.seal(access), r = sealer.seal(refresh);
    ctx_.onStore([&](StoreContext& s) {
      s.keyValue().setSetting("sync_access_token", a);
      s.keyValue().setSetting("sync_refresh_token", r);
    });
  }

  try {
    Json user = parseJson(v.user, "The stored user");
    if (!user.is_object()) throw Error::format("The stored user is not an object");
    ctx_.onStore([&](StoreContext& s) { s.sync().setUser(user); });
    ctx_.info("[session-restore] attempting token refresh at " + ctx_.baseUrl);
    // Calls postRefresh directly, because refreshOnce takes its token from the sync state, which
    // holds none from this restore yet. Unlike there, a 401 does not sign out here: it falls
    // through to the stored tokens, and the next refreshOnce that gets a 401 clears them.
    RefreshReply reply = postRefresh(*ctx_.transport, ctx_.baseUrl, refresh, ctx_.minimum.get());
    ctx_.info("[session-restore] refresh response status: " + std::to_string(reply.status));
    if (auto renewed = renewedTokens(reply)) {
      storeTokens(renewed->access, renewed->refresh);
      ctx_.info("[session-restore] tokens refreshed and persisted");
      return;
    }
    ctx_.info("[session-restore] refresh returned non-OK — falling back to stored token");
  } catch (const std::exception& e) {
    ctx_.info(std::string("[session-restore] refresh threw: ") + e.what());
  }
  // Reached when the renewal failed or threw, for instance offline. The stored pair goes into
  // memory unrenewed, so the session survives a start without a network and can be renewed later
  // through refreshAuth.
  ctx_.onStore([&](StoreContext& s) { s.sync().setTokens(access, refresh); });
}

std::optional<std::string> AccountService::refreshAuth() {
  std::unique_lock lock(refreshMutex_);
  if (refreshing_) {
    // Waiting on the generation, not on refreshing_, matters when another refresh starts before
    // this thread wakes: the flag would be true again, but a caller that saw generation 4 is
    // released as soon as it reads 5.
    unsigned long generation = refreshGeneration_;
    ++waiters_;
    refreshDone_.wait(lock, [&] { return refreshGeneration_ != generation; });
    --waiters_;
    return lastRefresh_;
  }
  refreshing_ = true;
  // The lock is released for the network call, so other callers can get in, see refreshing_ and
  // wait.
  lock.unlock();
  std::optional<std::string> result;
  try {
    result = refreshOnce();
  } catch (...) {
    // Nothing may escape here: refreshing_ would stay true, and the waiters, with all later
    // callers, would block for good.
    result.reset();
  }
  lock.lock();
  // Result, flag and generation change under one lock, so a woken waiter finds the result that
  // belongs to the new generation.
  lastRefresh_ = result;
  refreshing_ = false;
  ++refreshGeneration_;
  refreshDone_.notify_all();
  return result;
}

int AccountService::refreshWaiters() {
  std::lock_guard lock(refreshMutex_);
  return waiters_;
}

std::optional<std::string> AccountService::refreshOnce() {
  std::optional<std::string> refresh =
      ctx_.onStore([](StoreContext& s) { return s.sync().refreshToken(); });
  if (!refresh || refresh->empty()) return std::nullopt;
  try {
    RefreshReply reply = postRefresh(*ctx_.transport, ctx_.baseUrl, *refresh, ctx_.minimum.get());
    // Only a 401 ends the session. Other failures return nothing but keep the stored tokens, so a
    // later attempt can still succeed.
    if (reply.status == 401) {
      ctx_.info("[sync] refresh token rejected — signing out");
      ctx_.onStore([&](StoreContext& s) { clearStored(s); });
      return std::nullopt;
    }
    auto renewed = renewedTokens(reply);
    if (!renewed) return std::nullopt;
    storeTokens(renewed->access, renewed->refresh);
    return renewed->access;
  } catch (const std::exception& e) {
    ctx_.info(std::string("[sync] token refresh failed: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace velnor::sync
