// Accounts, verification, tokens and rate limits, on both engines.
#include <sodium.h>

#include "core/base/error.h"
#include "core/net/http_transport.h"
#include "harness.h"
#include "server/options.h"

namespace velnor::server::testing {
namespace {

using AuthTest = EngineTest;

// A body that satisfies the terms check, so that a refusal in a test comes from the address or the
// password. Cases about the terms themselves spell out their own body.
Json registration(const std::string& email, const std::string& password) {
  return {{"email", email},
          {"password", password},
          {"terms_accepted", true},
          {"terms_version", "2026-05-24"}};
}

TEST_P(AuthTest, anUnverifiedLoginIsGoodOnlyForVerifyAndResend) {
  auto s = makeService();
  ASSERT_TRUE(
      s->post("/auth/register", registration("Ann@Example.org", "correct horse")).success());
  // Registered in mixed case, looked up in lower case: the mail must go to the lower-case form,
  // because lastCode compares exactly.
  std::string first = s->mail.lastCode("ann@example.org");
  ASSERT_EQ(first.size(), 6u);
  // Code and link come in the same mail. The count of two after the resend below leaves room for
  // just one mail from registration.
  ASSERT_NE(s->mail.lastLink("ann@example.org"), "");

  // Signing in works before verification and returns a token pair. What is limited is the use of
  // the session, as the loop below shows.
  Reply login =
      s->post("/auth/login", {{"email", "ann@example.org"}, {"password", "correct horse"}});
  ASSERT_TRUE(login.success()) << login.raw;
  EXPECT_EQ(login.body["data"]["user"]["email_verified"], false);
  EXPECT_EQ(login.body["data"]["user"]["email"], "ann@example.org");
  std::string token = login.body["data"]["access_token"];
  EXPECT_FALSE(login.body["data"]["refresh_token"].get<std::string>().empty());

  // The answer is 403 and not 401, because the token is recognised but its session may not be used
  // here. Reading, pulling and pushing are all tried, since a gap in one of them would let an
  // unverified account sync.
  for (Reply r : {s->get("/auth/me", token), s->get("/sync/pull?device_id=d", token),
                  s->post("/sync/push", {{"device_id", "d"}, {"changes", Json::array()}}, token)}) {
    EXPECT_EQ(r.status, 403) << r.raw;
    EXPECT_FALSE(r.success());
    EXPECT_EQ(r.error(), "Please verify your email address first");
  }

  // Sent without a body: the token identifies the account, and so the address to mail.
  ASSERT_TRUE(s->postRaw("/auth/resend-verification", "", token).success());
  std::string second = s->mail.lastCode("ann@example.org");
  EXPECT_EQ(s->mail.sent().size(), 2u);

  // Keeps the guess wrong even if the mailed code happens to be "000000", in which case "000001"
  // is sent.
  std::string wrong = second == "000000" ? "000001" : "000000";
  Reply bad = s->post("/auth/verify-email-code", {{"code", wrong}}, token);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "The verification code is not correct");

  // The wrong guess just before has not used up the code. Success returns a new session with full
  // access, which replaces the limited one.
  Reply ok = s->post("/auth/verify-email-code", {{"code", second}}, token);
  ASSERT_TRUE(ok.success()) << ok.raw;
  EXPECT_EQ(ok.body["data"]["user"]["email_verified"], true);
  std::string full = ok.body["data"]["access_token"];

  Reply me = s->get("/auth/me", full);
  ASSERT_TRUE(me.success()) << me.raw;
  EXPECT_EQ(me.body["data"]["email"], "ann@example.org");
  EXPECT_EQ(me.body["data"]["email_verified"], true);
  // Both replies must name the same account id, which ties the new session to the account just
  // verified.
  EXPECT_EQ(me.body["data"]["id"], ok.body["data"]["user"]["id"]);
  // The verify-only session ends with verification.
  EXPECT_EQ(s->get("/auth/me", token).status, 401);
}

TEST_P(AuthTest, aTakenAddressIsAnsweredAsANewOneAndTheOwnerIsTold) {
  auto s = makeService();
  User owner = s->signUp("owner@example.org", "first password");
  size_t before = s->mail.sent().size();
  // A truly free address is registered alongside, to have a reply to compare with. Status and raw
  // body must match, or the form would reveal which addresses have accounts.
  Reply fresh = s->post("/auth/register", registration("new@example.org", "other password"));
  Reply taken = s->post("/auth/register", registration("OWNER@example.org", "other password"));
  EXPECT_EQ(fresh.status, taken.status);
  EXPECT_EQ(fresh.raw, taken.raw);
  auto sent = s->mail.sent();
  // One mail goes to the new address and one to the owner. The taken address was registered
  // second, so the owner's notice is the last.
  ASSERT_EQ(sent.size(), before + 2);
  EXPECT_EQ(sent.back().to, "owner@example.org");
  // The notice carries no code, so there is nothing in it that could verify the address or
  // complete the second registration.
  EXPECT_EQ(sent.back().code, "");
  // The account and its password are untouched.
  EXPECT_TRUE(
      s->post("/auth/login", {{"email", "owner@example.org"}, {"password", "first password"}})
          .success());
  // The password from the second registration must not work either, or registering again would
  // amount to taking over the account.
  EXPECT_FALSE(
      s->post("/auth/login", {{"email", "owner@example.org"}, {"password", "other password"}})
          .success());
}

TEST_P(AuthTest, theLinkInTheMailVerifiesTheAddress) {
  auto s = makeService();
  ASSERT_TRUE(
      s->post("/auth/register", registration("link@example.org", "correct horse")).success());
  // lastLink returns the path and query without the host, so the link can be handed directly to
  // get.
  std::string link = s->mail.lastLink("link@example.org");
  ASSERT_FALSE(link.empty());
  // No token is sent: the link alone is enough to verify. The answer is a page for a browser, so
  // its text is searched in raw instead of in the parsed body.
  Reply page = s->get(link);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.raw.find("Email address verified"), std::string::npos);
  // The test gets no token from the link, so it signs in afresh. That session has full access at
  // once, without the limited stage.
  Reply login =
      s->post("/auth/login", {{"email", "link@example.org"}, {"password", "correct horse"}});
  EXPECT_EQ(login.body["data"]["user"]["email_verified"], true);
  EXPECT_TRUE(s->get("/auth/me", login.body["data"]["access_token"]).success());

  // A link is good once. The second visit gets a 400 even though the address is verified by now.
  Reply again = s->get(link);
  EXPECT_EQ(again.status, 400);
  EXPECT_NE(again.raw.find("not valid"), std::string::npos);
}

TEST_P(AuthTest, wrongPasswordsAndUnknownAddressesGetTheSameAnswer) {
  auto s = makeService();
  s->signUp("pw@example.org", "correct horse");
  Reply wrong = s->post("/auth/login", {{"email", "pw@example.org"}, {"password", "wrong horse"}});
  // The one-letter password is below the minimum for registration, yet the reply is the ordinary
  // refusal. A message about length here would make the two answers differ.
  Reply unknown = s->post("/auth/login", {{"email", "nobody@example.org"}, {"password", "x"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.raw, unknown.raw);
  EXPECT_EQ(wrong.error(), "Invalid email or password");
}

TEST_P(AuthTest, refreshTokensRotateWithAGracePeriodAndReuseEndsTheSession) {
  auto s = makeService();
  User u = s->signUp("rot@example.org");
  // Returns the whole reply, so the test can look at both refused and accepted refreshes.
  auto refresh = [&](const std::string& t) {
    return s->post("/auth/refresh", {{"refresh_token", t}});
  };

  // The first use of the token, and the start of its grace period. The clock then moves 59 seconds
  // and later 2 more, so the reuses fall at 59 and 61 seconds, on either side of the limit.
  Reply first = refresh(u.refresh);
  ASSERT_TRUE(first.success()) << first.raw;
  std::string access1 = first.body["data"]["access_token"],
              refresh1 = first.body["data"]["refresh_token"];
  EXPECT_NE(refresh1, u.refresh);
  EXPECT_TRUE(s->get("/auth/me", access1).success());

  // Two refreshes sent at once: the second, within the grace period, gets the same pair.
  s->clock.advance(std::chrono::seconds(59));
  Reply twin = refresh(u.refresh);
  ASSERT_TRUE(twin.success()) << twin.raw;
  // The same pair, not merely a valid one. Both callers then go on with one refresh token, and
  // neither of them is later taken for a reuse.
  EXPECT_EQ(twin.body["data"], first.body["data"]);

  // The new refresh token rotates as usual.
  Reply second = refresh(refresh1);
  ASSERT_TRUE(second.success());
  // This pair is issued 59 seconds after the first rotation and is just two seconds old when the
  // session is revoked.
  std::string access2 = second.body["data"]["access_token"],
              refresh2 = second.body["data"]["refresh_token"];

  // A reuse after the grace period revokes the whole session.
  s->clock.advance(std::chrono::seconds(2));
  // The original token again, 61 seconds after it was first used.
  Reply reuse = refresh(u.refresh);
  EXPECT_EQ(reuse.status, 401);
  EXPECT_FALSE(reuse.success());
  // Revoking covers the whole chain: the newest refresh token and the access tokens of both
  // rotations, none of which was misused itself.
  EXPECT_EQ(refresh(refresh2).status, 401);
  EXPECT_EQ(s->get("/auth/me", access2).status, 401);
  EXPECT_EQ(s->get("/auth/me", access1).status, 401);
  // Other sessions of the account are not touched.
  Reply login = s->post("/auth/login", {{"email", u.email}, {"password", "correct horse battery"}});
  EXPECT_TRUE(s->get("/auth/me", login.body["data"]["access_token"]).success());

  // A text that was never issued gets the same status as a revoked token, not an error about its
  // form.
  EXPECT_EQ(refresh("not-a-token-of-ours-at-all").status, 401);
}

TEST_P(AuthTest, expiredAccessTokensAreRefused) {
  auto s = makeService();
  User u = s->signUp("exp@example.org");
  // Two hours is past the life of the access token but within that of the refresh token, so the
  // session can still be renewed below.
  s->clock.advance(std::chrono::hours(2));
  Reply r = s->get("/auth/me", u.access);
  EXPECT_EQ(r.status, 401);
  Reply renewed = s->post("/auth/refresh", {{"refresh_token", u.refresh}});
  ASSERT_TRUE(renewed.success());
  EXPECT_TRUE(s->get("/auth/me", renewed.body["data"]["access_token"]).success());
}

// Per account, sign-in is slowed rather than limited (account_abuse_test.cpp).
TEST_P(AuthTest, signInAttemptsAreLimitedPerAddress) {
  ServiceOptions o = testOptions();
  // Allows three attempts in a window of 60 seconds. The values replace the very high limits of
  // testOptions, which would never be reached here.
  o.rateLimits = {3, 1, 60};
  auto s = makeService(o);
  // A different mail address each time shows that the limit counts by the client's network
  // address, which is the same for all of these requests.
  for (const char* email : {"a@example.org", "b@example.org", "c@example.org"})
    EXPECT_EQ(s->post("/auth/login", {{"email", email}, {"password", "nope"}}).status, 400);
  // This mail address has not been tried before, so the refusal cannot come from a count kept for
  // it.
  Reply fourth = s->post("/auth/login", {{"email", "d@example.org"}, {"password", "nope"}});
  EXPECT_EQ(fourth.status, 429);
  EXPECT_FALSE(fourth.success());
  // A new window starts afresh.
  s->clock.advance(std::chrono::seconds(61));
  // 400 is the normal answer to wrong credentials, so it shows that the request got past the limit
  // again, 61 seconds into a window of 60.
  EXPECT_EQ(s->post("/auth/login", {{"email", "d@example.org"}, {"password", "x"}}).status, 400);
}

TEST_P(AuthTest, registrationChecksItsFields) {
  auto s = makeService();
  // Pairs a body with the exact message it must produce. Each body is made to fail on the field
  // the message names.
  struct Case {
    Json body;
    std::string error;
  } cases[] = {
      {registration("not an address", "correct horse"), "Please enter a valid email address"},
      {registration("a@example.org", "short"), "The password must have at least 8 characters"},
      {{{"email", "a@example.org"},
        {"password", "correct horse"},
        {"terms_accepted", false},
        {"terms_version", "2026-05-24"}},
       "Please accept the Terms of Service and the Privacy Policy"},
      {{{"email", 5}, {"password", "correct horse"}}, "'email' is required and must be text"},
  };
  // The last case has a number as its address and lacks the terms fields as well, so it also fixes
  // that the address is reported first.
  for (const auto& c : cases) {
    Reply r = s->post("/auth/register", c.body);
    EXPECT_EQ(r.status, 400) << c.body.dump();
    EXPECT_EQ(r.error(), c.error);
  }
  // A refused registration must not send mail to the address that was typed in.
  EXPECT_TRUE(s->mail.sent().empty());
}

TEST_P(AuthTest, tokensAndPasswordsNeverReachTheLog) {
  auto s = makeService();
  User u = s->signUp("quiet@example.org", "very secret words");
  // Refreshing puts a second access token into play, so tokens from a rotation are looked for in
  // the log as well as those from sign-up.
  Reply r = s->post("/auth/refresh", {{"refresh_token", u.refresh}});
  std::string link = s->mail.lastLink("quiet@example.org");
  // The verification token travels in the query string, where logging the request path would
  // expose it. The token is made up: the answer does not matter, just what is logged.
  s->get("/auth/verify-email?token=abcdefghijklmnop");
  auto lines = s->logLines();
  // With an empty log the loop below would pass without checking anything.
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    // Each line is searched for the tokens, the password and the token from the query, so a leak
    // is caught in whichever line it appears.
    for (std::string secret :
         {u.access, u.refresh, std::string("very secret words"),
          r.body["data"].value("access_token", "x"), std::string("abcdefghijklmnop")})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, AuthTest, ::testing::Values("sqlite", "postgres"));

TEST(ServerCommandLine, readsEveryOption) {
  // The options come in pairs of name and value, except "--dev", which stands alone. The option
  // after it must still be read as an option and not as its value.
  CommandLine c = parseCommandLine({"--listen",
                                    "0.0.0.0:9000",
                                    "--db",
                                    "postgresql://u@h/db",
                                    "--tls-cert",
                                    "c.pem",
                                    "--tls-key",
                                    "k.pem",
                                    "--mail-command",
                                    "/usr/sbin/sendmail -t",
                                    "--dev",
                                    "--max-body-bytes",
                                    "4096",
                                    "--rate-limit-account",
                                    "3",
                                    "--min-client-version",
                                    "0.3.0",
                                    "--header-timeout",
                                    "4",
                                    "--body-timeout",
                                    "6",
                                    "--keep-alive",
                                    "2",
                                    "--max-connections",
                                    "99",
                                    "--workers",
                                    "8",
                                    "--pulls-per-account",
                                    "2",
                                    "--pull-rows",
                                    "7",
                                    "--pull-bytes",
                                    "2048",
                                    "--sign-in-failures-per-hour",
                                    "9"});
  EXPECT_EQ(c.endpoint.host, "0.0.0.0");
  EXPECT_EQ(c.endpoint.port, 9000);
  EXPECT_EQ(c.db, "postgresql://u@h/db");
  EXPECT_EQ(c.endpoint.tlsCert, "c.pem");
  EXPECT_EQ(c.mailCommand, "/usr/sbin/sendmail -t");
  EXPECT_TRUE(c.dev);
  EXPECT_EQ(c.options.maxBodyBytes, 4096u);
  EXPECT_EQ(c.options.rateLimits.perAccount, 3);
  EXPECT_EQ(c.options.minClientVersion, "0.3.0");
  EXPECT_EQ(c.options.connections.headerSeconds, 4);
  EXPECT_EQ(c.options.connections.bodyIdleSeconds, 6);
  EXPECT_EQ(c.options.connections.keepAliveSeconds, 2);
  EXPECT_EQ(c.options.connections.maxConnections, 99u);
  EXPECT_EQ(c.options.workerThreads, 8u);
  EXPECT_EQ(c.options.pullRows, 7u);
  EXPECT_EQ(c.options.pullBytes, 2048u);
  EXPECT_EQ(c.options.connections.pullsPerAccount, 2);
  EXPECT_EQ(c.options.rateLimits.accountFailuresPerHour, 9);
  EXPECT_EQ(parseCommandLine({}).options.minClientVersion, "");
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
  // Covers an address without a port, an unknown option, a text where a number belongs, an option
  // with its value missing and a version that starts with a letter. All must throw instead of
  // falling back to a default.
  for (auto bad : std::vector<std::vector<std::string>>{{"--listen", "nowhere"},
                                                        {"--bogus"},
                                                        {"--max-body-bytes", "lots"},
                                                        {"--db"},
                                                        {"--min-client-version", "v0.3"}})
    EXPECT_THROW(parseCommandLine(bad), Error) << bad[0];
}

// The same rule as the application's for the address it sends plain HTTP to.
TEST(ServerCommandLine, plainHttpIsRefusedOffLoopback) {
  RecordingMailer mail;
  auto storage = openStorage("sqlite::memory:");
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true}, {"127.0.0.2", true},    {"::1", true},
      {"[::1]", true},     {"localhost", true},    {"0.0.0.0", false},
      {"::", false},       {"192.168.1.4", false}, {"127.example.org", false},
  };
  for (const auto& [host, served] : cases) {
    // No certificate is set, so the endpoint would serve plain HTTP and the rule applies.
    ServerEndpoint e;
    e.host = host;
    bool constructed = true;
    try {
      // The server is built and dropped at once. The check happens in the constructor, so no port
      // is bound and run is never called.
      SyncServer(e, *storage, mail, SystemClock::instance(), testOptions(), {});
    } catch (const Error& error) {
      constructed = false;
      EXPECT_NE(std::string(error.what()).find("plain HTTP is only served on a loopback address"),
                std::string::npos);
    }
    EXPECT_EQ(constructed, served) << host;
    // The server's own check, the host test and the rule for service URLs must agree for each
    // host; otherwise a client could refuse an address that the server accepts, or the reverse.
    EXPECT_EQ(net::isLoopbackHost(host), served) << host;
    std::string bracketed = std::string(host).find(':') != std::string::npos && host[0] != '['
                                ? "[" + std::string(host) + "]"
                                : host;
    EXPECT_EQ(net::isAllowedServiceUrl("http://" + bracketed + ":8787"), served) << host;
  }
}

}  // namespace
}  // namespace velnor::server::testing
