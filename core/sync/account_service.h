#pragma once
// The account: sign-in, registration and e-mail verification, completing a sign-in, sign-out
// (which ends the session on the service too, when it can be reached), a password reset by a
// mailed code, a change of password, signing out everywhere, deleting the account,
// the session restore at start and the token refresh handler of the sync engine's client.
//
// The tokens stay in the core: stored sealed, logged only as "present(N chars)", never handed to
// the page. The pending verification token of a login whose address is not verified is held
// here too. Tokens issued by another service than the one in use are cleared, never sent.
//
// Threads: every operation may block on the network; call from the sync thread. `refreshAuth`
// may be called from several threads: one refresh runs at a time and a caller that arrives
// while one runs gets that refresh's result.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/json.h"
#include "core/sync/sync_client.h"
#include "core/sync/sync_context.h"
#include "core/sync/sync_types.h"

namespace velnor::sync {

// The setting that remembers which service issued the stored tokens.
inline constexpr const char* kTokenIssuerKey = "sync_token_issuer";

class AccountService {
 public:
  explicit AccountService(SyncContext& ctx) : ctx_(ctx) {}

  // Signs in; returns {"view": "verify"} when the address still needs its code (nothing is
  // stored then), else {"view": "signedIn"}. Throws with the service's message.
  Json login(const std::string& email, const std::string& password);
  void registerAccount(const std::string& email, const std::string& password,
                       const std::string& displayName);
  void verifyEmailCode(const std::string& code);  // needs a pending verification
  void resendVerification();
  void forgetPendingVerification();
  void signOut();
  // Mails a reset code when the address has an account; the service answers alike either way.
  void requestPasswordReset(const std::string& email);
  // The mailed code and a new password: every session ends and this device is signed in.
  void resetPassword(const std::string& email, const std::string& code,
                     const std::string& password);
  // Signed in only. The other sessions end; this one stays.
  void changePassword(const std::string& current, const std::string& next);
  // Every session ends, this device's too: it signs out and keeps its library. Throws, still
  // signed in, when the service did not take it (the other devices would stay signed in).
  void signOutEverywhere();
  // Removes the account and all it holds on the service, `confirmEmail` being the address the
  // writer typed; then signs out like signOut, keeping the library, whose live rows wait to be
  // pushed again (to whichever account comes next). Throws, still signed in, when the service
  // refused.
  void deleteAccount(const std::string& confirmEmail);
  void restoreSession();
  std::optional<std::string> refreshAuth();
  // How many callers wait for a refresh that another one runs (tests).
  int refreshWaiters();

 private:
  void completeSignIn(const AuthResult& auth);
  // A client bearing this device's access token, renewing it on 401; throws when signed out.
  SyncClient signedInClient();
  void storeTokens(const std::string& access, const std::string& refresh);
  void clearStored(StoreContext& store);
  std::optional<std::string> refreshOnce();

  SyncContext& ctx_;
  std::mutex pendingMutex_;
  std::optional<std::string> pendingVerification_;

  std::mutex refreshMutex_;
  std::condition_variable refreshDone_;
  bool refreshing_ = false;
  unsigned long refreshGeneration_ = 0;
  int waiters_ = 0;
  std::optional<std::string> lastRefresh_;
};

}  // namespace velnor::sync
