// Signing in, session restore, the refresh handler and credentials sealed at rest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "core/base/error.h"
#include "core/net/scripted_transport.h"
#include "core/sync/credential_seal.h"
#include "core/sync/sync_client.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

using net::HttpRequest;
using net::ScriptedTransport;

// Exercises a device's account code against a scripted transport that stands in for the sync
// service. A test sets the reply, calls an account method, then compares the requests sent, the
// session held in memory by the sync store and the raw settings on disk. The two copies differ on
// purpose: memory holds usable tokens, while the settings hold sealed ones. Most tests start from
// this reply, whose tokens acc-123 and ref-456 are the values looked for later. The sealer also
// has a test of its own, without a device.
constexpr const char* kAuthReply =
    R"({"success":true,"data":{"user":{"id":"u1","email":"ann@example.com"},"access_token":"acc-123","refresh_token":"ref-456"}})";

// The transport must be declared before the device, because members are initialised in that order
// and the device takes the pointer. Both share one transport, so a responder set by a test reaches
// the device at once.
struct AccountTest : ::testing::Test {
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  Device d{transport};

  std::string setting(const char* key) {
    return d.store.keyValue().getSetting(key).value_or("<none>");
  }
  void storeSession(const std::string& access, const std::string& refresh, const std::string& user,
                    const std::string& issuer = "https://sync.velnor.app") {
    auto& kv = d.store.keyValue();
    kv.setSetting("sync_access_token", access);
    kv.setSetting("sync_refresh_token", refresh);
    kv.setSetting("sync_user", user);
    kv.setSetting(sync::kTokenIssuerKey, issuer);
  }
  // Sets the answer for every later request until the next call, so a test must switch replies
  // before the step that needs a different one. The lambda copies status and body, since it
  // outlives this call.
  void reply(int status, std::string body) {
    transport->setResponder(
        [=](const HttpRequest&) { return ScriptedTransport::reply(status, body); });
  }
};

// Follows the tokens through both copies: readable in memory, sealed in the settings, then gone
// from both after signing out.
TEST_F(AccountTest, ASignInIsStoredSealedAndNeverInTheClear) {
  reply(200, kAuthReply);
  EXPECT_EQ(d.account->login("ann@example.com", "pw")["view"], "signedIn");
  EXPECT_EQ(d.store.sync().accessToken(), "acc-123");
  EXPECT_EQ(d.store.sync().user()["email"], "ann@example.com");
  // The raw setting is checked twice: it must not contain the token as text, yet must unseal to
  // exactly that token. The first check alone would also pass if nothing useful had been stored.
  std::string stored = setting("sync_access_token");
  EXPECT_EQ(stored.find("acc-123"), std::string::npos);
  EXPECT_EQ(d.sealer.unseal(stored), "acc-123");
  EXPECT_EQ(d.sealer.unseal(setting("sync_refresh_token")), "ref-456");
  EXPECT_EQ(Json::parse(setting("sync_user"))["id"], "u1");
  // The page sees the user but never a token.
  for (const auto& [topic, payload] : d.sink.events)
    EXPECT_EQ(payload.dump().find("acc-123"), std::string::npos) << topic;
  EXPECT_EQ(d.store.sync().snapshot().dump().find("acc-123"), std::string::npos);

  d.account->signOut();
  EXPECT_TRUE(d.store.sync().user().is_null());
  EXPECT_EQ(setting("sync_access_token"), "");
  EXPECT_EQ(setting("sync_user"), "");
}

// Runs the same sign-out against a service that accepts it and one that answers 503. The local
// result must be the same both times, so a failing service cannot keep someone signed in here.
TEST_F(AccountTest, signingOutEndsTheSessionOnTheServiceAndHereEvenWhenItCannotBeReached) {
  for (int status : {200, 503}) {
    SCOPED_TRACE(status);
    reply(200, kAuthReply);
    d.account->login("ann@example.com", "pw");
    // Counted after the login, so the one extra request found below can only come from signing
    // out.
    size_t before = transport->requests().size();
    reply(status, status == 200 ? R"({"success":true,"data":null})" : "");
    d.account->signOut();
    auto sent = transport->requests();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_NE(sent.back().url.find("/auth/logout"), std::string::npos);
    // The logout request has to carry the access token of the session being ended, so the token
    // must be read before the local session is cleared. The header may stand at any position.
    bool bearer = false;
    for (const auto& [name, value] : sent.back().headers)
      bearer = bearer || (name == "Authorization" && value == "Bearer acc-123");
    EXPECT_TRUE(bearer);
    EXPECT_TRUE(d.store.sync().user().is_null());
    EXPECT_EQ(setting("sync_access_token"), "");
  }
}

// With email_verified false, the tokens in the reply are held only for the verification step. They
// must not become a session, neither in memory nor in the settings, until a code is accepted.
TEST_F(AccountTest, AnUnverifiedLoginWaitsForTheCodeWithNothingStored) {
  reply(
      200,
      R"({"success":true,"data":{"user":{"id":"u1","email_verified":false},"access_token":"pending-tok","refresh_token":"r"}})");
  EXPECT_EQ(d.account->login("a@b.c", "pw")["view"], "verify");
  EXPECT_TRUE(d.store.sync().user().is_null());
  EXPECT_EQ(setting("sync_access_token"), "<none>");

  // The refusal arrives with status 200, so the outcome has to be read from the success field as
  // well as from the status. The pending token must survive it, or the second attempt below could
  // not be made.
  reply(200, R"({"success":false,"error":{"message":"That code is wrong"}})");
  try {
    d.account->verifyEmailCode("000000");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "That code is wrong");
  }
  // The same reply answers both the resend and the verification. Tokens in the resend's reply must
  // be ignored, because the verification after it is still expected to carry the pending token.
  reply(200, kAuthReply);
  d.account->resendVerification();
  d.account->verifyEmailCode(" 123456 ");
  auto reqs = transport->requests();
  // The code was typed with spaces around it and is sent trimmed, so " 123456 " goes out as
  // "123456".
  EXPECT_EQ(Json::parse(*reqs.back().body)["code"], "123456");
  // Request 0 is the login, which has no token yet. The wrong code, the resend and the right code
  // follow as 1 to 3, each with the pending token in its last header.
  for (size_t i = 1; i < reqs.size(); ++i)
    EXPECT_EQ(reqs[i].headers.back().second, "Bearer pending-tok");
  EXPECT_EQ(d.store.sync().accessToken(), "acc-123");
  EXPECT_THROW(d.account->verifyEmailCode("123456"), Error);  // nothing pending any more
}

TEST_F(AccountTest, ARefusedSignInShowsTheServiceMessageAndStoresNothing) {
  reply(401, R"({"success":false,"error":{"message":"Invalid email or password"}})");
  try {
    d.account->login("a@b.c", "bad");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid email or password");
  }
  // One request only: a 401 to a login means bad credentials and must not set off a token refresh
  // or a retry.
  EXPECT_EQ(transport->requests().size(), 1u);
  EXPECT_EQ(setting("sync_access_token"), "<none>");
}

// Each row describes what was stored before the start and how the service answers, then what
// restoring leaves behind. A failed refresh keeps the stored session, even on a 401, unlike the
// refresh handler tested further down. Only unusable stored data or another issuer prevents the
// request.
TEST_F(AccountTest, SessionRestoreCases) {
  struct Case {
    std::string name;
    std::string access, refresh, user, issuer;
    int status;
    std::string body;
    bool unreachable;
    // Expected afterwards:
    bool requested;
    bool signedIn;
    std::string token;
    std::string logLine;
  };
  std::string user = R"({"id":"u1","email":"ann@example.com"})";
  // In the "bad user" row the token is still expected to be a0 although nobody is signed in: the
  // token is loaded before the user's JSON fails to parse, and that failure comes before any
  // request.
  std::vector<Case> cases = {
      {"empty refresh", "a0", "", user, "", 200, kAuthReply, false, false, false, "",
       "[session-restore] one or more stored values is empty"},
      {"refreshed", "a0", "r0", user, "", 200, kAuthReply, false, true, true, "acc-123",
       "[session-restore] tokens refreshed and persisted"},
      {"service error", "a0", "r0", user, "", 500, R"({"success":false})", false, true, true, "a0",
       "[session-restore] refresh returned non-OK"},
      {"rejected", "a0", "r0", user, "", 401, R"({"success":false})", false, true, true, "a0",
       "[session-restore] refresh returned non-OK"},
      {"offline", "a0", "r0", user, "", 0, "", true, true, true, "a0",
       "[session-restore] refresh threw:"},
      {"bad user", "a0", "r0", "{not json", "", 200, kAuthReply, false, false, false, "a0",
       "[session-restore] refresh threw:"},
      {"other service", "a0", "r0", user, "https://elsewhere.example", 200, kAuthReply, false,
       false, false, "", "[session-restore] the stored session belongs to another sync service"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A transport and device for each row, so that settings, log lines and requests of one case
    // cannot satisfy the checks of the next.
    auto t = std::make_shared<ScriptedTransport>();
    Device dev{t};
    auto& kv = dev.store.keyValue();
    // Stored sealed, except "a0": a value written in the clear by an earlier version.
    kv.setSetting("sync_access_token", c.access);
    kv.setSetting("sync_refresh_token", c.refresh.empty() ? "" : dev.sealer.seal(c.refresh));
    kv.setSetting("sync_user", c.user);
    // Only the "other service" row stores an issuer. The other rows show that a session without
    // one is still accepted.
    if (!c.issuer.empty()) kv.setSetting(sync::kTokenIssuerKey, c.issuer);
    if (c.unreachable)
      t->setResponder([](const HttpRequest&) { return ScriptedTransport::unreachable(); });
    else
      t->setResponder(
          [&](const HttpRequest&) { return ScriptedTransport::reply(c.status, c.body); });

    dev.account->restoreSession();
    bool shouldRequest =
        c.name != "empty refresh" && c.name != "other service" && c.name != "bad user";
    EXPECT_EQ(!t->requests().empty(), shouldRequest);
    EXPECT_EQ(dev.store.sync().user().is_object(), c.signedIn && c.name != "bad user");
    // An empty token in the row means the value is not compared here. The "other service" row has
    // its own check below that no token is held.
    if (!c.token.empty()) EXPECT_EQ(dev.store.sync().accessToken(), c.token);
    EXPECT_TRUE(dev.logged(c.logLine)) << c.logLine;
    for (const auto& line : dev.lines) {
      EXPECT_EQ(line.find("a0\""), std::string::npos);
      EXPECT_EQ(line.find("r0 "), std::string::npos);
    }
    // A session issued by a different service is wiped from the settings as well as kept out of
    // memory, so its tokens are never offered to this one.
    if (c.name == "other service") {
      EXPECT_EQ(kv.getSetting("sync_access_token"), "");
      EXPECT_FALSE(dev.store.sync().accessToken().has_value());
    }
    // This holds for the failed refreshes too: in the "service error" and "offline" rows no new
    // token arrives, yet a0 itself must now be stored sealed.
    if (c.signedIn && c.name != "bad user") {
      // The clear value has been sealed on the way.
      EXPECT_TRUE(dev.sealer.unseal(kv.getSetting("sync_access_token").value()).has_value());
    }
    if (shouldRequest) {
      auto req = t->requests()[0];
      EXPECT_EQ(req.url, "https://sync.velnor.app/auth/refresh");
      EXPECT_EQ(Json::parse(*req.body)["refresh_token"], "r0");
      // The refresh token travels in the body, and a single header goes with the request.
      EXPECT_EQ(req.headers.size(), 1u);
    }
  }
}

// Takes one session through three answers. A 500 says nothing about the session, so it stays; a
// success replaces both tokens; a 401 means the service no longer accepts the refresh token, so
// the session ends in memory and in the settings.
TEST_F(AccountTest, TheRefreshHandlerSignsOutOnlyOnA401) {
  reply(200, kAuthReply);
  d.account->login("a@b.c", "pw");
  reply(500, R"({"success":false})");
  EXPECT_FALSE(d.account->refreshAuth().has_value());
  EXPECT_TRUE(d.store.sync().user().is_object());

  // A refresh reply carries tokens without a user, so the handler cannot demand the full shape of
  // a login reply.
  reply(200, R"({"success":true,"data":{"access_token":"acc-2","refresh_token":"ref-2"}})");
  EXPECT_EQ(d.account->refreshAuth(), "acc-2");
  EXPECT_EQ(d.store.sync().refreshToken(), "ref-2");
  EXPECT_EQ(d.sealer.unseal(setting("sync_refresh_token")), "ref-2");
  // The request must have used the old refresh token, ref-456, which its reply then replaced with
  // ref-2.
  EXPECT_EQ(Json::parse(*transport->requests().back().body)["refresh_token"], "ref-456");

  reply(401, R"({"success":false})");
  EXPECT_FALSE(d.account->refreshAuth().has_value());
  EXPECT_TRUE(d.store.sync().user().is_null());
  EXPECT_EQ(d.store.sync().status(), "idle");
  EXPECT_EQ(setting("sync_refresh_token"), "");
}

// Holds the first refresh inside the transport until a second caller is waiting on it, then lets
// it finish. Both callers must get the token of that one request.
TEST_F(AccountTest, OverlappingRefreshesShareOneRequest) {
  reply(200, kAuthReply);
  d.account->login("a@b.c", "pw");
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> refreshCalls{0};
  transport->setResponder([&](const HttpRequest&) {
    // Counted before blocking, because the main thread watches this number to learn that the first
    // request is under way.
    ++refreshCalls;
    std::unique_lock lock(m);
    // The predicate makes the wait correct in either order: it ignores spurious wake-ups and
    // returns at once if release was set before the wait began.
    cv.wait(lock, [&] { return release; });
    return ScriptedTransport::reply(
        200, R"({"success":true,"data":{"access_token":"acc-9","refresh_token":"ref-9"}})");
  });
  // The store is touched from two threads here: serialise it as the core worker would.
  std::mutex storeMutex;
  d.ctx.runOnStore = [&](const std::function<void()>& fn) {
    std::lock_guard lock(storeMutex);
    fn();
  };
  // Each thread writes its own result, and both are read only after the joins, so they need no
  // lock.
  std::optional<std::string> first, second;
  std::thread t1([&] { first = d.account->refreshAuth(); });
  while (refreshCalls == 0) std::this_thread::yield();
  std::thread t2([&] { second = d.account->refreshAuth(); });
  // Once t2 waits for t1's result, let t1's request finish.
  while (d.account->refreshWaiters() == 0) std::this_thread::yield();
  {
    // The flag changes under the mutex the responder waits with. Without that, the notification
    // could fall between its test of the flag and its sleep, and be lost.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  t1.join();
  t2.join();
  EXPECT_EQ(first, "acc-9");
  EXPECT_EQ(second, "acc-9");
  EXPECT_EQ(refreshCalls.load(), 1);
}

// Covers the sealer's rules: a 32-byte key is accepted and "short" is refused, sealing hides the
// text, and only the same key opens it again.
TEST(CredentialSealer, SealsWithTheKeyOnly) {
  sync::CredentialSealer sealer(std::string(32, 'k'));
  sync::CredentialSealer other(std::string(32, 'z'));
  std::string sealed = sealer.seal("secret-token");
  EXPECT_EQ(sealed.find("secret-token"), std::string::npos);
  EXPECT_NE(sealer.seal("secret-token"), sealed);  // a fresh nonce each time
  EXPECT_EQ(sealer.unseal(sealed), "secret-token");
  EXPECT_FALSE(other.unseal(sealed).has_value());
  // Empty text stays empty when sealed, so a cleared setting still reads as "".
  EXPECT_EQ(sealer.seal(""), "");
  // open passes a value without the seal through unchanged, which lets tokens stored in the clear
  // still be read. unseal is the strict one: a malformed sealed value yields nothing.
  EXPECT_EQ(sealer.open("written-in-the-clear"), "written-in-the-clear");
  EXPECT_FALSE(sealer.unseal("sealed1:!!!").has_value());
  EXPECT_THROW(sync::CredentialSealer("short"), Error);
}

// A successful reset answers like a login, so its tokens are stored and no separate sign-in
// follows. The code is trimmed, newline included, while the password is sent with its spaces
// intact.
TEST_F(AccountTest, aResetCodeAndNewPasswordSignThisDeviceIn) {
  reply(200, kAuthReply);
  d.account->resetPassword("ann@example.com", " 123456\n", "a new password");
  auto sent = transport->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].url.find("/auth/reset-password"), std::string::npos);
  EXPECT_EQ(
      Json::parse(sent[0].body.value_or("")),
      (Json{{"email", "ann@example.com"}, {"code", "123456"}, {"password", "a new password"}}));
  EXPECT_EQ(d.store.sync().accessToken(), "acc-123");
  EXPECT_EQ(d.sealer.unseal(setting("sync_refresh_token")), "ref-456");

  reply(400, R"({"success":false,"error":{"message":"That code is not correct"}})");
  // This sign-out already gets the 400 reply and must still clear the session, so that the refused
  // reset below starts signed out and has to leave it that way.
  d.account->signOut();
  EXPECT_THROW(d.account->resetPassword("ann@example.com", "000000", "x"), Error);
  EXPECT_TRUE(d.store.sync().user().is_null());
}

// Signing out everywhere and deleting the account sign this device out only once the service
// took them, and keep the library either way.
TEST_F(AccountTest, signingOutEverywhereAndDeletingSignOutOnlyWhenTheServiceTookIt) {
  d.store.library().createStory("Harbour");
  // Marks the story as already on the service. Without this the final check for pending_push would
  // prove nothing, as the status would not have had to change.
  d.store.database().execute(
      "UPDATE stories SET sync_status = 'synced', server_updated_at = '2024-03-10T12:00:00.000Z'",
      {});
  struct Case {
    const char* path;
    std::function<void()> run;
  } cases[] = {
      {"/auth/logout-everywhere", [&] { d.account->signOutEverywhere(); }},
      {"/auth/delete-account", [&] { d.account->deleteAccount("ann@example.com"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    reply(200, kAuthReply);
    d.account->login("ann@example.com", "pw");
    // First the refusal: the service's message must reach the caller and the session must stay
    // usable, so the same action can be repeated below.
    reply(400, R"({"success":false,"error":{"message":"The address does not match"}})");
    try {
      c.run();
      // Records the failure without leaving the test, so the remaining checks and the other case
      // still run.
      ADD_FAILURE() << "a refusal went unnoticed";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "The address does not match");
    }
    EXPECT_EQ(d.store.sync().accessToken(), "acc-123");
    EXPECT_NE(setting("sync_user"), "");

    reply(200, R"({"success":true,"data":null})");
    c.run();
    auto sent = transport->requests();
    EXPECT_NE(sent.back().url.find(c.path), std::string::npos);
    EXPECT_TRUE(d.store.sync().user().is_null());
    EXPECT_EQ(setting("sync_access_token"), "");
    EXPECT_EQ(setting("sync_user"), "");
    ASSERT_EQ(d.store.library().stories().size(), 1u);
  }
  // The service holds nothing of the library now: a later account gets all of it.
  EXPECT_EQ(d.scalar("SELECT sync_status || '|' || IFNULL(server_updated_at, 'none') FROM stories"),
            "pending_push|none");
  EXPECT_THROW(d.account->deleteAccount("ann@example.com"), Error);  // signed out now
}

// The reply brings no new tokens, so the device has to keep the ones it has: acc-123 is still the
// access token afterwards.
TEST_F(AccountTest, changingThePasswordKeepsThisDeviceSignedIn) {
  reply(200, kAuthReply);
  d.account->login("ann@example.com", "pw");
  reply(200, R"({"success":true,"data":null})");
  d.account->changePassword("old one", "new one!");
  auto sent = transport->requests();
  EXPECT_EQ(Json::parse(sent.back().body.value_or("")),
            (Json{{"current_password", "old one"}, {"new_password", "new one!"}}));
  EXPECT_EQ(d.store.sync().accessToken(), "acc-123");
}

}  // namespace
}  // namespace velnor::testing
