// What the writer controls of an account: a password reset by a mailed code, a change of
// password, signing out everywhere and deleting the account, on both engines.
#include <map>

#include "harness.h"
#include "server/sql.h"

namespace velnor::server::testing {
namespace {

using AccountControlTest = EngineTest;

// Must equal the password signUp uses when it is given an address alone, because the tests sign up
// that way and then log in with this text.
const char* kPassword = "correct horse battery";
// One answer covers a wrong, spent, used or expired code and an address without an account.
// Sharing the constant between the tests holds those cases to the same wording.
const char* kRefused = "That code is not correct or has expired; please ask for a new one";

Reply login(Service& s, const std::string& email, const std::string& password) {
  return s.post("/auth/login", {{"email", email}, {"password", password}});
}

Json resetBody(const std::string& email, const std::string& code, const std::string& password) {
  return {{"email", email}, {"code", code}, {"password", password}};
}

// Gives a well-formed code that is certain to be wrong, whatever was mailed. A fixed guess would
// match the real code now and then: "482913" yields "000000", and "000000" itself yields "000001".
std::string otherThan(const std::string& code) {
  return code == "000000" ? "000001" : "000000";
}

TEST_P(AccountControlTest, aMailedCodeSetsANewPasswordAndEndsEverySession) {
  auto s = makeService();
  User u = s->signUp("reset@example.org");
  // The address is sent in mixed case but looked up in lower case below. lastCode compares
  // addresses exactly, so the mail has to go out to the lower-case form for the code to be found.
  Reply asked = s->post("/auth/forgot-password", {{"email", "Reset@Example.org"}});
  ASSERT_TRUE(asked.success()) << asked.raw;
  std::string code = s->mail.lastCode("reset@example.org");
  ASSERT_EQ(code.size(), 6u);

  // Success is asserted rather than expected, because the lines below read fields out of the
  // reply's data.
  Reply reset = s->post("/auth/reset-password", resetBody(u.email, code, "a new password"));
  ASSERT_TRUE(reset.success()) << reset.raw;
  EXPECT_EQ(reset.body["data"]["user"]["email"], u.email);
  // The reset signs the writer in: its reply carries a new session, which must survive the ending
  // of the earlier ones.
  EXPECT_TRUE(s->get("/auth/me", reset.body["data"]["access_token"]).success());
  // The sessions from before are over, access and refresh alike.
  EXPECT_EQ(s->get("/auth/me", u.access).status, 401);
  // The refresh token needs its own check. If it still worked, the holder of an old session could
  // trade it for a new pair although the access token is refused.
  EXPECT_EQ(s->post("/auth/refresh", {{"refresh_token", u.refresh}}).status, 401);
  EXPECT_FALSE(login(*s, u.email, kPassword).success());
  s->clock.advance(std::chrono::seconds(2));  // past the delay a failed sign-in earns
  EXPECT_TRUE(login(*s, u.email, "a new password").success());
  // A code is good once.
  Reply again = s->post("/auth/reset-password", resetBody(u.email, code, "third password"));
  EXPECT_EQ(again.error(), kRefused);
}

TEST_P(AccountControlTest, aResetNeverTellsWhetherAnAddressHasAnAccount) {
  auto s = makeService();
  User u = s->signUp("known@example.org");
  // signUp has already sent mail, so the count below is taken relative to this point.
  size_t mails = s->mail.sent().size();
  Reply known = s->post("/auth/forgot-password", {{"email", u.email}});
  Reply unknown = s->post("/auth/forgot-password", {{"email", "nobody@example.org"}});
  // The whole bodies are compared, so a difference in any field or wording fails the test. The
  // mail count is the one place where the two requests may differ: two requests, one mail.
  EXPECT_EQ(known.raw, unknown.raw);
  EXPECT_EQ(s->mail.sent().size(), mails + 1);
  std::string code = s->mail.lastCode(u.email);
  Reply wrong = s->post("/auth/reset-password", resetBody(u.email, otherThan(code), "new pass 1"));
  // The stranger presents the code that was really mailed to the other address, and it is still
  // refused: a code counts only together with its own address.
  Reply stranger =
      s->post("/auth/reset-password", resetBody("nobody@example.org", code, "new pass 1"));
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.raw, stranger.raw);
  EXPECT_EQ(wrong.error(), kRefused);
}

TEST_P(AccountControlTest, aResetCodeExpiresAndAllowsOnlyAFewAttempts) {
  ServiceOptions o = testOptions();
  o.maxCodeAttempts = 3;
  auto s = makeService(o);
  User u = s->signUp("bound@example.org");

  s->post("/auth/forgot-password", {{"email", u.email}});
  std::string code = s->mail.lastCode(u.email);
  // Uses up the three attempts allowed above. The right code is then tried as the fourth, so its
  // refusal can come only from the count, as the clock has not moved.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(
        s->post("/auth/reset-password", resetBody(u.email, otherThan(code), "new pass 1")).error(),
        kRefused);
  // The right code after the attempts are spent is refused too.
  EXPECT_EQ(s->post("/auth/reset-password", resetBody(u.email, code, "new pass 1")).error(),
            kRefused);

  // A second request is needed to test expiry by itself. The first code is already spent and would
  // be refused whether it had expired or not.
  s->post("/auth/forgot-password", {{"email", u.email}});
  code = s->mail.lastCode(u.email);
  // One second past the lifetime, which verificationSeconds sets for reset codes too. A lifetime
  // of 600 seconds, for example, would move the clock by 601.
  s->clock.advance(std::chrono::seconds(o.verificationSeconds + 1));
  EXPECT_EQ(s->post("/auth/reset-password", resetBody(u.email, code, "new pass 1")).error(),
            kRefused);
  // None of the refused resets has touched the account, so the old password still signs in.
  EXPECT_TRUE(login(*s, u.email, kPassword).success());
}

TEST_P(AccountControlTest, resetRequestsAreRateLimitedPerAddress) {
  ServiceOptions o = testOptions();
  o.rateLimits.perAccount = 2;
  auto s = makeService(o);
  User u = s->signUp("often@example.org");
  // Both requests must pass although signUp has already made several calls for this address, so
  // signing up does not use up this allowance.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(s->post("/auth/forgot-password", {{"email", u.email}}).success());
  // testOptions sets the limit per client address to 100000, so the refusal of the third request
  // comes from the limit of two per account.
  EXPECT_EQ(s->post("/auth/forgot-password", {{"email", u.email}}).status, 429);
  // The answers to these two are not checked. They are there to fill the allowance, so that the
  // next call is over the limit of two.
  for (int i = 0; i < 2; ++i)
    s->post("/auth/reset-password", resetBody(u.email, "123456", "new pass 1"));
  EXPECT_EQ(s->post("/auth/reset-password", resetBody(u.email, "123456", "new pass 1")).status,
            429);
}

TEST_P(AccountControlTest, changingThePasswordNeedsTheCurrentOneAndEndsTheOtherSessions) {
  auto s = makeService();
  User u = s->signUp("change@example.org");
  // A second session of the same account, which shows below what a refused and an accepted change
  // do to sessions other than the caller's.
  std::string other = login(*s, u.email, kPassword).body["data"]["access_token"];

  Reply wrong =
      s->post("/auth/change-password",
              {{"current_password", "not it at all"}, {"new_password", "brand new one"}}, u.access);
  // The status is 400 and not 401: the access token is good, and what is wrong is a field of the
  // body. The other session must also outlive the failed attempt.
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.error(), "The current password is not correct");
  EXPECT_TRUE(s->get("/auth/me", other).success());
  // The current password is right here, so the five letters of "short" are the one reason left for
  // refusal.
  Reply tooShort = s->post("/auth/change-password",
                           {{"current_password", kPassword}, {"new_password", "short"}}, u.access);
  EXPECT_EQ(tooShort.error(), "The password must have at least 8 characters");

  Reply changed =
      s->post("/auth/change-password",
              {{"current_password", kPassword}, {"new_password", "brand new one"}}, u.access);
  ASSERT_TRUE(changed.success()) << changed.raw;
  // The session that made the change goes on with its old token, unlike after a reset, where the
  // earlier sessions all end and the reply brings a new one.
  EXPECT_TRUE(s->get("/auth/me", u.access).success());
  EXPECT_EQ(s->get("/auth/me", other).status, 401);
  EXPECT_FALSE(login(*s, u.email, kPassword).success());
  s->clock.advance(std::chrono::seconds(2));  // past the delay a failed sign-in earns
  EXPECT_TRUE(login(*s, u.email, "brand new one").success());
}

TEST_P(AccountControlTest, signingOutEverywhereEndsEverySessionOfThatAccountOnly) {
  auto s = makeService();
  User u = s->signUp("every@example.org");
  User bystander = s->signUp("bystander@example.org");
  Reply second = login(*s, u.email, kPassword);
  // The body is empty because the bearer token alone says whose sessions are to end.
  ASSERT_TRUE(s->postRaw("/auth/logout-everywhere", "", u.access).success());
  EXPECT_EQ(s->get("/auth/me", u.access).status, 401);
  EXPECT_EQ(s->get("/auth/me", second.body["data"]["access_token"]).status, 401);
  EXPECT_EQ(s->post("/auth/refresh", {{"refresh_token", u.refresh}}).status, 401);
  EXPECT_TRUE(s->get("/auth/me", bystander.access).success());
  // Signing out ends sessions but leaves the password alone, so the writer can sign in again at
  // once.
  EXPECT_TRUE(login(*s, u.email, kPassword).success());
}

// Rows of each table tied to an account (by id, address or one of its sessions).
std::map<std::string, int64_t> heldFor(SqlConnection& c, const std::string& id,
                                       const std::string& email) {
  // Takes the text that follows FROM, a table name with its condition, and binds the values as
  // parameters. The count arrives as text in the first column of the single row, hence the
  // conversion.
  auto count = [&](const std::string& sql, const SqlParams& params) {
    auto r = c.one("SELECT COUNT(*) FROM " + sql, params);
    return r ? std::stoll(*(*r)[0]) : 0;
  };
  // Token rows name a session, not an account. Once the account's sessions are deleted this
  // subquery finds nothing, and tokens left behind would count as 0; that is why the delete test
  // also compares whole-table totals.
  const std::string sessions =
      " WHERE session_id IN (SELECT id FROM sessions WHERE account_id = ?)";
  // The last two tables have no account column and are matched by key. A rate limit key ends in
  // the id or address after a bar, a sign-in key starts with the address before one: for id "a1"
  // the pattern is "%|a1".
  return {
      {"accounts", count("accounts WHERE id = ? OR email = ?", {id, email})},
      {"sessions", count("sessions WHERE account_id = ?", {id})},
      {"access_tokens", count("access_tokens" + sessions, {id})},
      {"refresh_tokens", count("refresh_tokens" + sessions, {id})},
      {"sync_rows", count("sync_rows WHERE account_id = ?", {id})},
      {"sync_conflicts", count("sync_conflicts WHERE account_id = ?", {id})},
      {"password_resets", count("password_resets WHERE account_id = ?", {id})},
      {"account_encryption", count("account_encryption WHERE account_id = ?", {id})},
      {"rate_limits",
       count("rate_limits WHERE key LIKE ? OR key LIKE ?", {"%|" + id, "%|" + email})},
      {"sign_in_attempts", count("sign_in_attempts WHERE key LIKE ?", {email + "|%"})},
  };
}

// Counts rows whoever they belong to, so rows that have lost their account still show. A table
// added to heldFor must be added here too, because the delete test looks up the same names in both
// maps.
std::map<std::string, int64_t> totals(SqlConnection& c) {
  std::map<std::string, int64_t> out;
  for (const char* t :
       {"accounts", "sessions", "access_tokens", "refresh_tokens", "sync_rows", "sync_conflicts",
        "password_resets", "account_encryption", "rate_limits", "sign_in_attempts"})
    out[t] = std::stoll(*(*c.one(std::string("SELECT COUNT(*) FROM ") + t))[0]);
  return out;
}

TEST_P(AccountControlTest, deletingAnAccountRemovesAllItHeldAndNothingOfAnother) {
  // The service is built from a known URL so that the test can open its own connection to the same
  // database and count rows there.
  std::string url = freshDb();
  Service s(url);
  // The SQLite opener takes a bare path, so the seven characters of "sqlite:" are cut off:
  // "sqlite:/tmp/d/sync.db" becomes "/tmp/d/sync.db". The Postgres one takes the URL whole.
  auto sql = GetParam() == "postgres" ? openPostgres(url) : openSqlite(url.substr(7));
  const char* T0 = "2026-03-01T10:00:00.000Z";
  const char* T1 = "2026-03-01T11:00:00.000Z";
  const char* T2 = "2026-03-01T12:00:00.000Z";
  // Each account holds rows, a conflict, sessions, a reset code, a failed sign-in and a wrapped
  // data key.
  std::vector<User> users = {s.signUp("leaving@example.org"), s.signUp("staying@example.org")};
  for (const User& u : users) {
    s.push(u, "A",
           {change("scenes", "x", T0, {{"content", "base"}}),
            change("stories", "s", T0, {{"title", "Mine"}})});
    // The fifth argument is the server's time the edit was based on. A's edit and B's below both
    // name T0, but A's arrives first, so B's rests on a state that is gone and is reported as a
    // conflict.
    s.push(u, "A", {change("scenes", "x", T1, {{"content", "A's"}}, T0)});
    ASSERT_EQ(s.push(u, "B", {change("scenes", "x", T2, {{"content", "B's"}}, T0)})["conflicts"],
              Json::array({"x"}));
    s.post("/auth/forgot-password", {{"email", u.email}});
    login(s, u.email, "wrong password");
    // Written straight to storage. The final 0 is the revision of an account with no stored state
    // yet; at any other revision the write would return nothing and the assertion would fail.
    ASSERT_TRUE(s.storage->setEncryption(u.id, {"sealed", R"({"wrapped":"key"})", 0}, 0));
  }
  const User& leaving = users[0];
  const User& staying = users[1];
  auto before = heldFor(*sql, leaving.id, leaving.email);
  // A table in which the account holds nothing would pass the comparison after deletion without
  // proving anything, so the setup must have filled them all.
  for (const auto& [table, n] : before) EXPECT_GT(n, 0) << table;
  auto others = heldFor(*sql, staying.id, staying.email);
  auto all = totals(*sql);

  // The address in the body confirms the deletion and must belong to the account of the token.
  // Naming another existing account deletes neither: the row is still there.
  Reply mismatch = s.post("/auth/delete-account", {{"email", staying.email}}, leaving.access);
  EXPECT_EQ(mismatch.error(), "The address does not match this account");
  ASSERT_TRUE(s.storage->row(leaving.id, "scenes", "x"));

  Reply deleted =
      s.post("/auth/delete-account", {{"email", "Leaving@Example.org"}}, leaving.access);
  ASSERT_TRUE(deleted.success()) << deleted.raw;
  auto after = totals(*sql);
  // Works from totals to catch orphaned rows. With two accounts in all and one of them leaving,
  // accounts must drop from 2 to 1, and the other tables by what heldFor counted beforehand.
  for (const auto& [table, n] : before) EXPECT_EQ(after[table], all[table] - n) << table;
  EXPECT_EQ(heldFor(*sql, staying.id, staying.email), others);
  EXPECT_FALSE(s.storage->row(leaving.id, "scenes", "x"));
  EXPECT_TRUE(s.storage->row(staying.id, "scenes", "x"));

  // These requests come after the counts, so that rows they may leave behind, such as a failed
  // sign-in, cannot disturb the comparison.
  EXPECT_EQ(s.get("/auth/me", leaving.access).status, 401);
  EXPECT_EQ(login(s, leaving.email, kPassword).error(), "Invalid email or password");
  EXPECT_TRUE(s.get("/auth/me", staying.access).success());
  // The address is free again.
  s.clock.advance(std::chrono::seconds(2));
  // signUp logs in as part of its work, and the failed sign-in above was for this same address.
  // The clock is moved first so that its delay is over.
  EXPECT_TRUE(s.signUp(leaving.email).access.size() > 0);
}

TEST_P(AccountControlTest, deletingIsOneStorageOperationThatToolsCanCall) {
  auto s = makeService();
  User u = s->signUp("tool@example.org");
  // Calls storage without HTTP, a token or the confirming address. The result tells whether there
  // was an account to delete, so the second call returns false instead of throwing.
  EXPECT_TRUE(s->storage->deleteAccount(u.id));
  EXPECT_FALSE(s->storage->accountById(u.id));
  EXPECT_FALSE(s->storage->deleteAccount(u.id));
  // The running service was not told of the deletion, yet the token is refused at once.
  EXPECT_EQ(s->get("/auth/me", u.access).status, 401);
}

}  // namespace

// The names are compared in the code: "postgres" selects that engine, and any other value is
// treated as SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, AccountControlTest, ::testing::Values("sqlite", "postgres"));

}  // namespace velnor::server::testing
