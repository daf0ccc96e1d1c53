// Accounts under abuse: an address registered first by someone else, passwords guessed from one
// address or many, sessions that end, and what the periodic sweep removes. Time moves on the
// service's own clock. On both engines.
#include <regex>

#include "harness.h"

namespace velnor::server::testing {
namespace {

using AccountAbuseTest = EngineTest;
using namespace std::chrono_literals;

Json registration(const std::string& email, const std::string& password) {
  return {{"email", email},
          {"password", password},
          {"terms_accepted", true},
          {"terms_version", "2026-05-24"}};
}

Json credentials(const std::string& email, const std::string& password) {
  return {{"email", email}, {"password", password}};
}

TEST_P(AccountAbuseTest, aSquattedUnverifiedAddressGoesToWhoeverVerifiesIt) {
  for (bool byLink : {false, true}) {
    SCOPED_TRACE(byLink ? "verified by the link" : "verified by the code");
    auto s = makeService();
    const std::string victim = "victim@example.org";
    ASSERT_TRUE(s->post("/auth/register", registration(victim, "attacker's words")).success());
    Reply squatter = s->post("/auth/login", credentials(victim, "attacker's words"));
    ASSERT_TRUE(squatter.success());
    std::string squatterToken = squatter.body["data"]["access_token"];

    ASSERT_TRUE(s->post("/auth/register", registration(victim, "victim's own words")).success());
    std::string code = s->mail.lastCode(victim);
    std::string link = s->mail.lastLink(victim);
    Reply mine = s->post("/auth/login", credentials(victim, "victim's own words"));
    ASSERT_TRUE(mine.success()) << mine.raw;
    EXPECT_EQ(mine.body["data"]["user"]["email_verified"], false);
    std::string pending = mine.body["data"]["access_token"];
    // Waiting for its code, the new registration holds nothing.
    EXPECT_EQ(s->get("/sync/pull?device_id=d", pending).status, 403);
    // The code belongs to the registration it was sent for.
    Reply stolen = s->post("/auth/verify-email-code", {{"code", code}}, squatterToken);
    EXPECT_EQ(stolen.error(), "The verification code is not correct");

    if (byLink) {
      EXPECT_EQ(s->get(link).status, 200);
    } else {
      Reply v = s->post("/auth/verify-email-code", {{"code", code}}, pending);
      ASSERT_TRUE(v.success()) << v.raw;
      EXPECT_EQ(v.body["data"]["user"]["email_verified"], true);
      EXPECT_TRUE(s->get("/auth/me", v.body["data"]["access_token"]).success());
    }
    Reply again = s->post("/auth/login", credentials(victim, "victim's own words"));
    ASSERT_TRUE(again.success()) << again.raw;
    EXPECT_EQ(again.body["data"]["user"]["email_verified"], true);
    EXPECT_TRUE(s->get("/auth/me", again.body["data"]["access_token"]).success());
    // The squatter's account, password and session are gone.
    EXPECT_EQ(s->post("/auth/login", credentials(victim, "attacker's words")).status, 400);
    EXPECT_EQ(s->post("/auth/resend-verification", Json::object(), squatterToken).status, 401);
    // A verified address is never replaced.
    ASSERT_TRUE(s->post("/auth/register", registration(victim, "a third password")).success());
    s->clock.advance(1s);  // past the delay of the failure above
    EXPECT_EQ(s->post("/auth/login", credentials(victim, "a third password")).status, 400);
  }
}

// From `from`, a sign-in with `password`; the status.
int signIn(Service& s, const std::string& from, const std::string& password,
           std::string* retryAfter = nullptr) {
  Reply r = s.postFrom(from, "/auth/login", credentials("owner@example.org", password));
  if (retryAfter) *retryAfter = r.headers["retry-after"];
  return r.status;
}

TEST_P(AccountAbuseTest, failuresSlowTheirAddressDoublingToThirtySecondsAndNeverTheOwner) {
  auto s = makeService();
  s->signUp("owner@example.org", "the owner's words");
  const std::string stranger = "127.0.0.2", owner = "127.0.0.3";
  const std::chrono::milliseconds delays[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
  ASSERT_EQ(signIn(*s, stranger, "guess"), 400);
  for (auto delay : delays) {
    SCOPED_TRACE(delay.count());
    std::string retry;
    EXPECT_EQ(signIn(*s, stranger, "guess", &retry), 429);
    EXPECT_EQ(retry, std::to_string(delay.count() / 1000));
    // The owner, from an address without failures, is never slowed.
    EXPECT_EQ(signIn(*s, owner, "the owner's words"), 200);
    s->clock.advance(delay - 1ms);
    EXPECT_EQ(signIn(*s, stranger, "the owner's words"), 429);
    s->clock.advance(1ms);
    EXPECT_EQ(signIn(*s, stranger, "guess"), 400);
  }
  // A success clears the address's failures.
  s->clock.advance(30s);
  EXPECT_EQ(signIn(*s, stranger, "the owner's words"), 200);
  EXPECT_EQ(signIn(*s, stranger, "guess"), 400);
  s->clock.advance(1s);
  EXPECT_EQ(signIn(*s, stranger, "guess"), 400);
}

TEST_P(AccountAbuseTest, guessesFromManyAddressesSlowTheAccountButNeverBlockTheOwner) {
  ServiceOptions o = testOptions();
  o.rateLimits.accountFailuresPerHour = 5;
  auto s = makeService(o);
  s->signUp("owner@example.org", "the owner's words");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(signIn(*s, "127.0.0." + std::to_string(10 + i), "guess"), 400);
  // Past the cap every address waits before each attempt, the owner's first too.
  std::string retry;
  EXPECT_EQ(signIn(*s, "127.0.0.3", "the owner's words", &retry), 429);
  EXPECT_EQ(retry, "10");
  EXPECT_EQ(signIn(*s, "127.0.0.20", "guess"), 429);
  s->clock.advance(10s);
  EXPECT_EQ(signIn(*s, "127.0.0.3", "the owner's words"), 200);
  EXPECT_EQ(signIn(*s, "127.0.0.20", "guess"), 400);
  EXPECT_EQ(signIn(*s, "127.0.0.20", "guess", &retry), 429);
  EXPECT_EQ(retry, "10");
  // An hour later the account is no longer slowed.
  s->clock.advance(3601s);
  EXPECT_EQ(signIn(*s, "127.0.0.4", "the owner's words"), 200);
}

TEST_P(AccountAbuseTest, signingOutEndsTheSessionOnTheService) {
  auto s = makeService();
  User u = s->signUp("out@example.org");
  Reply other = s->post("/auth/login", credentials(u.email, "correct horse battery"));
  ASSERT_TRUE(s->post("/auth/logout", Json::object(), u.access).success());
  EXPECT_EQ(s->get("/auth/me", u.access).status, 401);
  EXPECT_EQ(s->post("/auth/refresh", {{"refresh_token", u.refresh}}).status, 401);
  // Other sessions go on.
  EXPECT_TRUE(s->get("/auth/me", other.body["data"]["access_token"]).success());
}

// The counts of the last sweep's log line: tokens, sessions, rate-limit entries, accounts.
std::vector<int> lastSweep(Service& s) {
  std::vector<int> counts;
  static const std::regex line(
      R"(\[sweep\] removed (\d+) tokens, (\d+) sessions, (\d+) rate-limit entries, (\d+) unverified accounts)");
  for (const auto& l : s.logLines()) {
    std::smatch m;
    if (std::regex_search(l, m, line))
      counts = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }
  return counts;
}

size_t sweeps(Service& s) {
  size_t n = 0;
  for (const auto& l : s.logLines()) n += l.find("[sweep]") != std::string::npos;
  return n;
}

TEST_P(AccountAbuseTest, theSweepRemovesWhatExpiredAndAccountsUnverifiedForAWeek) {
  auto s = makeService();
  User u = s->signUp("kept@example.org");
  ASSERT_TRUE(s->post("/auth/register", registration("idle@example.org", "idle words")).success());
  ASSERT_TRUE(s->post("/auth/login", credentials("idle@example.org", "idle words")).success());
  size_t before = sweeps(*s);
  ASSERT_GE(before, 1u);  // the first request swept

  // A day later: expired access tokens and old rate-limit entries go; the rest stays.
  s->clock.advance(25h);
  Reply renewed = s->post("/auth/refresh", {{"refresh_token", u.refresh}});
  ASSERT_TRUE(renewed.success()) << renewed.raw;
  ASSERT_EQ(sweeps(*s), before + 1);
  std::vector<int> day = lastSweep(*s);
  ASSERT_EQ(day.size(), 4u);
  EXPECT_GE(day[0], 2);  // access tokens of both sign-ins of the day before
  EXPECT_GE(day[2], 1);
  EXPECT_EQ(day[3], 0);
  EXPECT_TRUE(s->storage->accountByEmail("idle@example.org"));
  // Not due again within the hour.
  EXPECT_TRUE(s->get("/auth/me", renewed.body["data"]["access_token"]).success());
  EXPECT_EQ(sweeps(*s), before + 1);

  // After a week the unverified account goes, with its session.
  s->clock.advance(7 * 24h);
  EXPECT_EQ(s->get("/auth/me", "none").status, 401);
  std::vector<int> week = lastSweep(*s);
  ASSERT_EQ(week.size(), 4u);
  EXPECT_EQ(week[3], 1);
  EXPECT_FALSE(s->storage->accountByEmail("idle@example.org"));
  EXPECT_TRUE(s->storage->accountByEmail("kept@example.org"));
  // Its address is free for a new registration.
  ASSERT_TRUE(s->post("/auth/register", registration("idle@example.org", "new words")).success());
  EXPECT_TRUE(s->post("/auth/login", credentials("idle@example.org", "new words")).success());

  // Sessions whose every token expired go too; a live one stays.
  std::string refreshed = renewed.body["data"]["refresh_token"];
  s->clock.advance(61 * 24h);
  EXPECT_EQ(s->get("/auth/me", "none").status, 401);
  std::vector<int> late = lastSweep(*s);
  ASSERT_EQ(late.size(), 4u);
  EXPECT_GE(late[1], 1);
  EXPECT_EQ(s->post("/auth/refresh", {{"refresh_token", refreshed}}).status, 401);
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountAbuseTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
