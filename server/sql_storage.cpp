// Storage over SQL: the same tables and nearly the same statements on SQLite and PostgreSQL.
// Writes of one account are serialised by its change counter: PostgreSQL locks the account's
// row inside the write's transaction, SQLite takes the file's write lock (BEGIN IMMEDIATE). A
// change number is therefore never visible before every smaller one of the same account, so a
// pull that reads the counter and the rows in one snapshot never skips a change.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_text.h"
#include "server/sql.h"
#include "server/storage.h"

namespace velnor::server {
namespace {

// The newline keeps the parts apart: without it ("ab", "c") and ("a", "bc") would both give "abc".
// push and lookup both build their keys here, so the two sides match.
std::string rowKey(std::string_view table, std::string_view id) {
  std::string key;
  key.reserve(table.size() + 1 + id.size());
  key.append(table).append(1, '\n').append(id);
  return key;
}

// Run at every start, so each statement must do nothing when its object exists. CREATE TABLE IF
// NOT EXISTS leaves an existing table as it is, so a new column also needs an ALTER TABLE, as in
// addLaterColumns. There are no foreign keys: removeAccount and deleteAccount delete the dependent
// rows themselves. Columns ending in _ms hold milliseconds, the other BIGINT times seconds.
const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
    "password_hash TEXT NOT NULL, display_name TEXT, terms_version TEXT NOT NULL, "
    "created_at TEXT NOT NULL, email_verified INTEGER NOT NULL DEFAULT 0, "
    "change_seq BIGINT NOT NULL DEFAULT 0, verify_code_hash TEXT, verify_link_hash TEXT, "
    "verify_expires BIGINT, verify_attempts INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS accounts_link ON accounts (verify_link_hash)",
    "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
    "scope TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS access_tokens (hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, "
    "expires_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS access_tokens_session ON access_tokens (session_id)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens (hash TEXT PRIMARY KEY, session_id TEXT NOT NULL, "
    "expires_at BIGINT NOT NULL, used_at_ms BIGINT)",
    "CREATE TABLE IF NOT EXISTS sync_rows (account_id TEXT NOT NULL, table_name TEXT NOT NULL, "
    "row_id TEXT NOT NULL, operation TEXT NOT NULL, version TEXT NOT NULL, "
    "device_id TEXT NOT NULL, seq BIGINT NOT NULL, data TEXT NOT NULL, "
    "PRIMARY KEY (account_id, table_name, row_id))",
    "CREATE INDEX IF NOT EXISTS sync_rows_seq ON sync_rows (account_id, seq)",
    "CREATE TABLE IF NOT EXISTS sync_conflicts (account_id TEXT NOT NULL, device_id TEXT NOT NULL, "
    "table_name TEXT NOT NULL, row_id TEXT NOT NULL, raised BIGINT NOT NULL, "
    "delivered INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (account_id, device_id, table_name, "
    "row_id))",
    "CREATE TABLE IF NOT EXISTS rate_limits (key TEXT PRIMARY KEY, window_start BIGINT NOT NULL, "
    "hits BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS pending_registrations (id TEXT PRIMARY KEY, email TEXT NOT NULL, "
    "password_hash TEXT NOT NULL, display_name TEXT, terms_version TEXT NOT NULL, "
    "created_at TEXT NOT NULL, code_hash TEXT NOT NULL, link_hash TEXT NOT NULL, "
    "expires_at BIGINT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS pending_registrations_email ON pending_registrations (email)",
    "CREATE TABLE IF NOT EXISTS sign_in_attempts (key TEXT PRIMARY KEY, failures BIGINT NOT NULL, "
    "allowed_at_ms BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS password_resets (account_id TEXT PRIMARY KEY, "
    "code_hash TEXT NOT NULL, expires_at BIGINT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)",
    // Private sync: one row per account that has ever had it written.
    "CREATE TABLE IF NOT EXISTS account_encryption (account_id TEXT PRIMARY KEY, "
    "state TEXT NOT NULL, wrapped_key TEXT NOT NULL, revision BIGINT NOT NULL)",
};

// Opens up to max_ connections on demand. acquire gives a Lease, whose destructor returns the
// connection, so a thread that throws still gives it back. When max_ are out, acquire blocks
// without a time limit; a thread that takes a second lease while holding one can therefore end up
// waiting on itself. The pool must outlive its leases, which refer to it.
class Pool {
 public:
  Pool(std::function<std::unique_ptr<SqlConnection>()> factory, size_t max)
      : factory_(std::move(factory)), max_(max) {}

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<SqlConnection> c) : pool_(pool), conn_(std::move(c)) {}
    Lease(const Lease&) = delete;
    ~Lease() { pool_.release(std::move(conn_), broken_); }
    SqlConnection& operator*() { return *conn_; }
    SqlConnection* operator->() { return conn_.get(); }
    // release then drops the connection even if it still reports itself usable: after a failed
    // ROLLBACK it may sit in an open transaction.
    void markBroken() { broken_ = true; }

   private:
    Pool& pool_;
    std::unique_ptr<SqlConnection> conn_;
    bool broken_ = false;
  };

  Lease acquire() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(c));
    }
    // The slot is taken before the lock is dropped, so threads opening connections at the same
    // moment cannot pass max_ together. Opening runs unlocked, since a slow connect would hold up
    // threads that need just an idle one. If the factory throws, the slot goes back and one waiter
    // is woken to try it.
    ++open_;
    lock.unlock();
    try {
      return Lease(*this, factory_());
    } catch (...) {
      std::lock_guard g(m_);
      --open_;
      cv_.notify_one();
      throw;
    }
  }

 private:
  // A dropped connection frees a slot and a kept one joins idle_; both satisfy the wait in
  // acquire, so one waiter is woken in either case.
  void release(std::unique_ptr<SqlConnection> c, bool broken) {
    std::lock_guard g(m_);
    if (broken || !c || !c->usable())
      --open_;
    else
      idle_.push_back(std::move(c));
    cv_.notify_one();
  }

  std::function<std::unique_ptr<SqlConnection>()> factory_;
  size_t max_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
  // Counts connections that are idle, leased or being opened, not just those in idle_.
  size_t open_ = 0;
};

// SQL NULL reads as 0; text that is not a number makes std::stoll throw.
int64_t toInt(const std::optional<std::string>& s) {
  return s ? std::stoll(*s) : 0;
}

// Each public method takes its own lease, so calls from several threads run on separate
// connections. Steps that must stand or fall together go through write; elsewhere a plain lease is
// enough, as one SQL statement is atomic by itself. Helpers that take a SqlConnection work inside
// the caller's transaction and must not call a public method, which would take a second lease and
// not see the uncommitted changes.
class SqlStorage : public Storage {
 public:
  SqlStorage(std::function<std::unique_ptr<SqlConnection>()> factory, size_t maxConnections)
      : pool_(std::move(factory), maxConnections) {
    // The schema work shares one transaction: if a statement fails, all of it is rolled back and
    // the constructor throws. The advisory lock lasts until that transaction ends, so a second
    // instance waits here and then finds everything in place.
    write([&](SqlConnection& c) {
      // Several instances may start at once on one PostgreSQL.
      if (c.dialect() == Dialect::Postgres) c.exec("SELECT pg_advisory_xact_lock(73510013)");
      for (const char* s : kSchema)
        if (!indexExists(c, s)) c.exec(s);
      addLaterColumns(c);
      addAccountColumns(c);
    });
  }

  // An address already taken makes the INSERT change 0 rows, so the result is false and nothing is
  // written. The conflict clause names just email; a repeated id is an error and throws.
  bool createAccount(const Account& a) override {
    bool created = false;
    write([&](SqlConnection& c) {
      const char* sql =
          "INSERT INTO accounts (id, email, password_hash, display_name, terms_version, "
          "created_at, email_verified) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (email) DO NOTHING";
      SqlParam name = a.displayName ? SqlParam(*a.displayName) : SqlParam(nullptr);
      created = c.exec(sql, {a.id, a.email, a.passwordHash, name, a.termsVersion, a.createdAt,
                             int64_t(a.emailVerified ? 1 : 0)}) == 1;
    });
    return created;
  }

  std::optional<Account> accountByEmail(const std::string& email) override {
    return findAccount("email = ?", email);
  }
  std::optional<Account> accountById(const std::string& id) override {
    return findAccount("id = ?", id);
  }

  // A new code replaces the old code and link and starts the attempt count at 0 again, so an
  // account has at most one code stored.
  void setVerification(const std::string& accountId, const std::string& codeHash,
                       const std::string& linkHash, int64_t expiresAt) override {
    auto c = pool_.acquire();
    c->exec(
        "UPDATE accounts SET verify_code_hash = ?, verify_link_hash = ?, verify_expires = ?, "
        "verify_attempts = 0 WHERE id = ?",
        {codeHash, linkHash, expiresAt, accountId});
  }

  // Does not look at the expiry or at any attempt limit; both values go back to the caller, which
  // has to judge them. passwordReset works the same way.
  std::optional<Verification> verification(const std::string& accountId) override {
    auto c = pool_.acquire();
    auto r = c->one(
        "SELECT verify_code_hash, verify_expires, verify_attempts FROM accounts WHERE id = ? AND "
        "verify_code_hash IS NOT NULL",
        {accountId});
    if (!r) return std::nullopt;
    return Verification{*(*r)[0], toInt((*r)[1]), static_cast<int>(toInt((*r)[2]))};
  }

  // The addition happens in SQL, so two guesses at the same moment count as two; reading, adding
  // and writing back here could lose one.
  void countVerifyAttempt(const std::string& accountId) override {
    auto c = pool_.acquire();
    c->exec("UPDATE accounts SET verify_attempts = verify_attempts + 1 WHERE id = ?", {accountId});
  }

  void markVerified(const std::string& accountId) override {
    auto c = pool_.acquire();
    c->exec(
        "UPDATE accounts SET email_verified = 1, verify_code_hash = NULL, verify_link_hash = NULL, "
        "verify_expires = NULL, verify_attempts = 0 WHERE id = ?",
        {accountId});
  }

  // Unlike verification, this checks the expiry itself: a link that expires at 500 no longer
  // matches when now is 500.
  std::optional<std::string> accountByLinkHash(const std::string& linkHash, int64_t now) override {
    auto c = pool_.acquire();
    auto r = c->one("SELECT id FROM accounts WHERE verify_link_hash = ? AND verify_expires > ?",
                    {linkHash, now});
    if (!r) return std::nullopt;
    return (*r)[0];
  }

  // Inserts first, then trims. With keepPerAddress 3 and a fourth registration added, older holds
  // four ids, newest first, and the loop deletes older[3], the oldest. A value of 0 would delete
  // the new one too.
  void addPendingRegistration(const PendingRegistration& p, size_t keepPerAddress) override {
    write([&](SqlConnection& c) {
      SqlParam name = p.displayName ? SqlParam(*p.displayName) : SqlParam(nullptr);
      c.exec(
          "INSERT INTO pending_registrations (id, email, password_hash, display_name, "
          "terms_version, created_at, code_hash, link_hash, expires_at) VALUES (?, ?, ?, ?, ?, ?, "
          "?, ?, ?)",
          {p.id, p.email, p.passwordHash, name, p.termsVersion, p.createdAt, p.codeHash, p.linkHash,
           p.expiresAt});
      auto older = c.query(
          "SELECT id FROM pending_registrations WHERE email = ? ORDER BY created_at DESC, id",
          {p.email});
      for (size_t i = keepPerAddress; i < older.size(); ++i)
        c.exec("DELETE FROM pending_registrations WHERE id = ?", {*older[i][0]});
    });
  }

  std::vector<PendingRegistration> pendingRegistrations(const std::string& email,
                                                        int64_t now) override {
    std::vector<PendingRegistration> out;
    auto c = pool_.acquire();
    c->each(std::string(kPendingColumns) +
                " WHERE email = ? AND expires_at > ? ORDER BY created_at DESC, id",
            {email, now}, [&](const SqlRow& r) { out.push_back(toPending(r)); });
    return out;
  }

  // Returns an expired registration as well, until sweep removes it; pendingRegistrations and
  // pendingByLinkHash leave expired ones out.
  std::optional<PendingRegistration> pendingRegistration(const std::string& id) override {
    auto c = pool_.acquire();
    auto r = c->one(std::string(kPendingColumns) + " WHERE id = ?", {id});
    if (!r) return std::nullopt;
    return toPending(*r);
  }

  std::optional<std::string> pendingByLinkHash(const std::string& linkHash, int64_t now) override {
    auto c = pool_.acquire();
    auto r = c->one("SELECT id FROM pending_registrations WHERE link_hash = ? AND expires_at > ?",
                    {linkHash, now});
    if (!r) return std::nullopt;
    return (*r)[0];
  }

  void setPendingCode(const std::string& id, const std::string& codeHash,
                      const std::string& linkHash, int64_t expiresAt) override {
    auto c = pool_.acquire();
    c->exec(
        "UPDATE pending_registrations SET code_hash = ?, link_hash = ?, expires_at = ?, "
        "attempts = 0 WHERE id = ?",
        {codeHash, linkHash, expiresAt, id});
  }

  void countPendingAttempt(const std::string& id) override {
    auto c = pool_.acquire();
    c->exec("UPDATE pending_registrations SET attempts = attempts + 1 WHERE id = ?", {id});
  }

  // Turns a pending registration into a verified account under the same id. The result is false
  // when the id is unknown or a verified account already holds the address; nothing changes then.
  // An unverified holder is removed first, with its sessions and tokens, because email is UNIQUE
  // and the INSERT would fail. All registrations waiting for the address are deleted at the end,
  // this one included. One transaction covers it, so a failure on the way brings the old holder
  // back.
  bool promotePendingRegistration(const std::string& id) override {
    bool promoted = false;
    write([&](SqlConnection& c) {
      auto r = c.one(std::string(kPendingColumns) + " WHERE id = ?", {id});
      if (!r) return;
      PendingRegistration p = toPending(*r);
      auto held = c.one("SELECT id, email_verified FROM accounts WHERE email = ?", {p.email});
      if (held && toInt((*held)[1]) != 0) return;
      if (held) removeAccount(c, *(*held)[0]);
      SqlParam name = p.displayName ? SqlParam(*p.displayName) : SqlParam(nullptr);
      c.exec(
          "INSERT INTO accounts (id, email, password_hash, display_name, terms_version, "
          "created_at, email_verified) VALUES (?, ?, ?, ?, ?, ?, 1)",
          {p.id, p.email, p.passwordHash, name, p.termsVersion, p.createdAt});
      c.exec("DELETE FROM pending_registrations WHERE email = ?", {p.email});
      promoted = true;
    });
    return promoted;
  }

  void createSession(const std::string& sessionId, const std::string& accountId,
                     const std::string& scope, int64_t now) override {
    auto c = pool_.acquire();
    c->exec("INSERT INTO sessions (id, account_id, scope, created_at) VALUES (?, ?, ?, ?)",
            {sessionId, accountId, scope, now});
  }

  void addAccessToken(const std::string& hash, const std::string& sessionId,
                      int64_t expiresAt) override {
    auto c = pool_.acquire();
    c->exec(
        "INSERT INTO access_tokens (hash, session_id, expires_at) VALUES (?, ?, ?) "
        "ON CONFLICT (hash) DO NOTHING",
        {hash, sessionId, expiresAt});
  }

  void addRefreshToken(const std::string& hash, const std::string& sessionId,
                       int64_t expiresAt) override {
    auto c = pool_.acquire();
    c->exec(
        "INSERT INTO refresh_tokens (hash, session_id, expires_at) VALUES (?, ?, ?) "
        "ON CONFLICT (hash) DO NOTHING",
        {hash, sessionId, expiresAt});
  }

  // One query checks that the hash is known, that it has not expired and that its session is not
  // revoked. The caller cannot tell which check failed.
  std::optional<TokenOwner> accessTokenOwner(const std::string& hash, int64_t now) override {
    auto c = pool_.acquire();
    auto r = c->one(
        "SELECT s.account_id, s.id, s.scope FROM access_tokens a JOIN sessions s ON s.id = "
        "a.session_id WHERE a.hash = ? AND a.expires_at > ? AND s.revoked = 0",
        {hash, now});
    if (!r) return std::nullopt;
    return TokenOwner{*(*r)[0], *(*r)[1], *(*r)[2]};
  }

  // The UPDATE decides: it sets used_at_ms where it was NULL, so of several requests with one
  // token at most one changes a row. The SELECT then explains the outcome. An unknown token or a
  // revoked session returns the default state without an owner; a token used before returns
  // AlreadyUsed with the time of that use; one that expired unused returns its owner with the
  // claim left at its default.
  RefreshState claimRefreshToken(const std::string& hash, int64_t nowMs) override {
    auto c = pool_.acquire();
    // expires_at is in seconds, used_at_ms in milliseconds: nowMs 5900 compares as 5, so a token
    // expiring at 5 is refused.
    int64_t claimed = c->exec(
        "UPDATE refresh_tokens SET used_at_ms = ? WHERE hash = ? AND used_at_ms IS NULL AND "
        "expires_at > ?",
        {nowMs, hash, nowMs / 1000});
    auto r = c->one(
        "SELECT r.used_at_ms, s.account_id, s.id, s.scope, s.revoked FROM refresh_tokens r JOIN "
        "sessions s ON s.id = r.session_id WHERE r.hash = ?",
        {hash});
    RefreshState st;
    if (!r || toInt((*r)[4]) != 0) return st;
    st.owner = TokenOwner{*(*r)[1], *(*r)[2], *(*r)[3]};
    if (claimed == 1) {
      st.claim = RefreshClaim::Claimed;
    } else if ((*r)[0]) {
      st.claim = RefreshClaim::AlreadyUsed;
      st.usedAt = toInt((*r)[0]);
    }
    return st;
  }

  // The refresh tokens stay until sweep; claimRefreshToken gives them no owner, because it reads
  // the revoked flag.
  void revokeSession(const std::string& sessionId) override {
    write([&](SqlConnection& c) {
      c.exec("UPDATE sessions SET revoked = 1 WHERE id = ?", {sessionId});
      c.exec("DELETE FROM access_tokens WHERE session_id = ?", {sessionId});
    });
  }

  // The account is the primary key, so a new request overwrites the earlier code, its expiry and
  // its attempts.
  void setPasswordReset(const std::string& accountId, const std::string& codeHash,
                        int64_t expiresAt) override {
    auto c = pool_.acquire();
    c->exec(
        "INSERT INTO password_resets (account_id, code_hash, expires_at, attempts) VALUES (?, ?, "
        "?, 0) ON CONFLICT (account_id) DO UPDATE SET code_hash = excluded.code_hash, "
        "expires_at = excluded.expires_at, attempts = 0",
        {accountId, codeHash, expiresAt});
  }

  std::optional<Verification> passwordReset(const std::string& accountId) override {
    auto c = pool_.acquire();
    auto r =
        c->one("SELECT code_hash, expires_at, attempts FROM password_resets WHERE account_id = ?",
               {accountId});
    if (!r) return std::nullopt;
    return Verification{*(*r)[0], toInt((*r)[1]), static_cast<int>(toInt((*r)[2]))};
  }

  void countResetAttempt(const std::string& accountId) override {
    auto c = pool_.acquire();
    c->exec("UPDATE password_resets SET attempts = attempts + 1 WHERE account_id = ?", {accountId});
  }

  // One transaction covers the new hash, the removal of the reset code and the end of the other
  // sessions, so the password cannot change while the old sessions live on because a later step
  // failed.
  void setPassword(const std::string& accountId, const std::string& passwordHash,
                   const std::string& keepSessionId, bool verifyAddress) override {
    write([&](SqlConnection& c) {
      c.exec("UPDATE accounts SET password_hash = ? WHERE id = ?", {passwordHash, accountId});
      if (verifyAddress)
        c.exec(
            "UPDATE accounts SET email_verified = 1, verify_code_hash = NULL, verify_link_hash = "
            "NULL, verify_expires = NULL, verify_attempts = 0 WHERE id = ?",
            {accountId});
      c.exec("DELETE FROM password_resets WHERE account_id = ?", {accountId});
      endSessions(c, accountId, keepSessionId);
    });
  }

  void revokeAccountSessions(const std::string& accountId,
                             const std::string& keepSessionId) override {
    write([&](SqlConnection& c) { endSessions(c, accountId, keepSessionId); });
  }

  // The email is read first, because pending registrations and some counters are filed under it
  // and it is gone once the account row is deleted. removeAccount leaves synced rows, conflicts
  // and encryption state alone, so they are deleted here. An unknown id returns false and changes
  // nothing.
  bool deleteAccount(const std::string& accountId) override {
    bool deleted = false;
    write([&](SqlConnection& c) {
      auto a = c.one("SELECT email FROM accounts WHERE id = ?", {accountId});
      if (!a) return;
      const std::string email = *(*a)[0];
      for (const char* table : {"sync_rows", "sync_conflicts", "account_encryption"})
        c.exec(std::string("DELETE FROM ") + table + " WHERE account_id = ?", {accountId});
      c.exec("DELETE FROM pending_registrations WHERE email = ?", {email});
      // Counters are keyed "action|acct|<id or address>", sign-in delays "<address>|<network
      // address>", the failure count "login-failures|<address>": compared by their ends and
      // starts, since an address may hold the pattern characters of LIKE.
      for (const std::string& who : {accountId, email}) {
        std::string tail = "|acct|" + who;
        c.exec(
            "DELETE FROM rate_limits WHERE length(key) > ? AND substr(key, length(key) - ? + 1) "
            "= ?",
            {int64_t(tail.size()), int64_t(tail.size()), tail});
      }
      c.exec("DELETE FROM rate_limits WHERE key = ?", {"login-failures|" + email});
      std::string head = email + "|";
      c.exec("DELETE FROM sign_in_attempts WHERE substr(key, 1, ?) = ?",
             {int64_t(head.size()), head});
      removeAccount(c, accountId);
      deleted = true;
    });
    return deleted;
  }

  // Everything happens in one statement, so parallel hits on a key are all counted. Both CASEs
  // read the row as it was before the update. With a window of 900 s, a first hit at 1000 stores
  // 1; at 1899 start is 999, so the count becomes 2; at 1900 start is 1000, the window has passed,
  // and a new one opens at 1900 with 1.
  int64_t countHit(const std::string& key, int64_t now, int64_t windowSeconds) override {
    auto c = pool_.acquire();
    int64_t start = now - windowSeconds;
    auto r = c->one(
        "INSERT INTO rate_limits (key, window_start, hits) VALUES (?, ?, 1) ON CONFLICT (key) DO "
        "UPDATE SET hits = CASE WHEN rate_limits.window_start <= ? THEN 1 ELSE rate_limits.hits + "
        "1 END, window_start = CASE WHEN rate_limits.window_start <= ? THEN ? ELSE "
        "rate_limits.window_start END RETURNING hits",
        {key, now, start, start, now});
    return r ? toInt((*r)[0]) : 1;
  }

  // Reads without counting. The test mirrors countHit: a window of 900 s opened at 1000 still
  // counts at 1899 and reads as 0 at 1900.
  int64_t hits(const std::string& key, int64_t now, int64_t windowSeconds) override {
    auto c = pool_.acquire();
    auto r = c->one("SELECT hits FROM rate_limits WHERE key = ? AND window_start > ?",
                    {key, now - windowSeconds});
    return r ? toInt((*r)[0]) : 0;
  }

  // An allowed attempt moves the stored allowed_at_ms ahead by holdMs, so a later call within that
  // time is refused; recordFailure or clearAttempts replaces the hold with the outcome. A refused
  // attempt on a known key writes nothing, so asking again does not lengthen the wait.
  AttemptClaim claimAttempt(const std::string& key, int64_t nowMs, int64_t holdMs,
                            int64_t firstWaitMs) override {
    AttemptClaim claim;
    write([&](SqlConnection& c) {
      auto r = c.one("SELECT failures, allowed_at_ms FROM sign_in_attempts WHERE key = ?", {key});
      if (!r) {
        // A new key with firstWaitMs above 0 is refused but recorded, so that its wait can run
        // out: at nowMs 10000 with firstWaitMs 3000, 13000 is stored and returned. With
        // firstWaitMs 0 and holdMs 2000 the attempt is allowed, 12000 is stored, and the caller
        // gets 10000.
        claim.allowed = firstWaitMs <= 0;
        claim.allowedAtMs = nowMs + (claim.allowed ? holdMs : firstWaitMs);
        c.exec("INSERT INTO sign_in_attempts (key, failures, allowed_at_ms) VALUES (?, 0, ?)",
               {key, claim.allowedAtMs});
        if (!claim.allowed) return;
        claim.allowedAtMs = nowMs;
        return;
      }
      claim.failures = toInt((*r)[0]);
      claim.allowedAtMs = toInt((*r)[1]);
      claim.allowed = claim.allowedAtMs <= nowMs;
      if (claim.allowed)
        c.exec("UPDATE sign_in_attempts SET allowed_at_ms = ? WHERE key = ?",
               {nowMs + holdMs, key});
    });
    return claim;
  }

  // Stores the two values as given and adds nothing: the caller works out the failure count and
  // the next allowed time.
  void recordFailure(const std::string& key, int64_t failures, int64_t allowedAtMs) override {
    auto c = pool_.acquire();
    c->exec(
        "INSERT INTO sign_in_attempts (key, failures, allowed_at_ms) VALUES (?, ?, ?) ON CONFLICT "
        "(key) DO UPDATE SET failures = excluded.failures, allowed_at_ms = excluded.allowed_at_ms",
        {key, failures, allowedAtMs});
  }

  void clearAttempts(const std::string& key) override {
    auto c = pool_.acquire();
    c->exec("DELETE FROM sign_in_attempts WHERE key = ?", {key});
  }

  // The order matters: tokens go first, since a session is removed when no token refers to it, and
  // the refresh tokens of a revoked session would otherwise keep it. staleBefore is in seconds,
  // hence the factor 1000 for allowed_at_ms. Expired pending registrations and resets are deleted
  // without being counted.
  SweepCounts sweep(int64_t now, int64_t staleBefore,
                    const std::string& unverifiedBefore) override {
    SweepCounts n;
    write([&](SqlConnection& c) {
      n.tokens = c.exec("DELETE FROM access_tokens WHERE expires_at <= ?", {now}) +
                 c.exec(
                     "DELETE FROM refresh_tokens WHERE expires_at <= ? OR session_id IN (SELECT "
                     "id FROM sessions WHERE revoked = 1)",
                     {now});
      // created_at is text here, so unverifiedBefore must have the same format for < to mean
      // earlier. query collects the ids before the loop, because a PostgreSQL connection cannot
      // run the deletes while it still streams rows.
      for (const auto& r :
           c.query("SELECT id FROM accounts WHERE email_verified = 0 AND created_at < ?",
                   {unverifiedBefore})) {
        removeAccount(c, *r[0]);
        ++n.accounts;
      }
      n.sessions = c.exec(
          "DELETE FROM sessions WHERE NOT EXISTS (SELECT 1 FROM access_tokens a WHERE "
          "a.session_id = sessions.id) AND NOT EXISTS (SELECT 1 FROM refresh_tokens r WHERE "
          "r.session_id = sessions.id) AND created_at < ?",
          {now - 3600});  // a session is made a moment before its tokens
      n.limits =
          c.exec("DELETE FROM rate_limits WHERE window_start < ?", {staleBefore}) +
          c.exec("DELETE FROM sign_in_attempts WHERE allowed_at_ms < ?", {staleBefore * 1000});
      c.exec("DELETE FROM pending_registrations WHERE expires_at <= ?", {now});
      c.exec("DELETE FROM password_resets WHERE expires_at <= ?", {now});
    });
    return n;
  }

  // Each row is judged by itself: those in conflict are noted in sync_conflicts and returned by
  // id, while the others are stored, so a push can succeed in part. The counter is locked first,
  // so the versions that lookup reads cannot change before the new ones are written. rows points
  // into input, which must stay unchanged until the end.
  std::vector<std::string> push(const std::string& accountId, const std::string& deviceId,
                                const std::vector<PushRow>& input) override {
    // A row listed twice in one push counts once, in its last form. Found by sorting the
    // indices, not with a map of copied keys: a push may hold a million rows.
    std::vector<const PushRow*> rows;
    {
      // Sorting brings equal keys together, and stable_sort keeps them in input order, so the last
      // of each run is the latest. For input A, B, A the order is 0, 2, 1; index 0 is dropped
      // because 2 follows with the same key; sorting kept gives 1, 2, so B and then the second A
      // are written. PostgreSQL needs this too: one INSERT with ON CONFLICT DO UPDATE may not
      // touch a row twice.
      std::vector<size_t> order(input.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      auto key = [&](size_t i) { return std::pair(input[i].table(), input[i].id()); };
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t x, size_t y) { return key(x) < key(y); });
      std::vector<size_t> kept;
      kept.reserve(order.size());
      for (size_t k = 0; k < order.size(); ++k)
        if (k + 1 == order.size() || key(order[k]) != key(order[k + 1])) kept.push_back(order[k]);
      std::vector<size_t>().swap(order);
      std::sort(kept.begin(), kept.end());
      rows.reserve(kept.size());
      for (size_t i : kept) rows.push_back(&input[i]);
    }
    std::vector<std::string> conflicts;
    write([&](SqlConnection& c) {
      // An account at 40 with three accepted rows gives them 41, 42 and 43; a conflicting row
      // takes no number. The counter is written back in the same transaction as the rows.
      int64_t seq = lockCounter(c, accountId);
      auto existing = lookup(c, accountId, rows);
      std::vector<Write> accepted;
      std::vector<const PushRow*> conflicting;
      for (const PushRow* p : rows) {
        auto it = existing.find(rowKey(p->table(), p->id()));
        if (it != existing.end() &&
            conflicts_(*p, it->second.version, it->second.device, deviceId)) {
          conflicting.push_back(p);
        } else {
          Write w{p, ++seq, p->keys() ? p->keys() : std::make_shared<std::string>(keysOf(*p)), {}};
          if (it != existing.end()) complete(c, accountId, it->second.keys, w);
          accepted.push_back(std::move(w));
        }
      }
      store(c, accountId, deviceId, accepted);
      // A conflict raised before is raised again: delivered returns to 0, so the stored row goes
      // out to this device once more even if it was sent earlier.
      for (const PushRow* p : conflicting) {
        conflicts.emplace_back(p->id());
        c.exec(
            "INSERT INTO sync_conflicts (account_id, device_id, table_name, row_id, raised, "
            "delivered) VALUES (?, ?, ?, ?, ?, 0) ON CONFLICT (account_id, device_id, table_name, "
            "row_id) DO UPDATE SET raised = excluded.raised, delivered = 0",
            {accountId, deviceId, std::string(p->table()), std::string(p->id()), seq});
      }
      c.exec("UPDATE accounts SET change_seq = ? WHERE id = ?", {seq, accountId});
    });
    return conflicts;
  }

  // One snapshot covers all the reads, so the checkpoint and the rows agree. onRow runs while the
  // transaction and its connection are held, so a slow callback keeps a pooled connection busy.
  // Conflicts are marked delivered in a second step; if that fails, the next pull sends them again
  // rather than losing them.
  PullPage pull(const std::string& accountId, const std::string& deviceId, int64_t since,
                size_t maxRows, size_t maxBytes,
                const std::function<void(const StoredRow&)>& onRow) override {
    struct Pending {
      std::string table, id;
      int64_t raised;
    };
    std::vector<Pending> delivered;
    auto toRow = [](const SqlRow& r) { return StoredRow{*r[0], *r[1], *r[2], *r[3], *r[4]}; };
    PullPage page;
    {
      // This block ends the read transaction and returns the lease before write takes another;
      // with both held, pulls could use up the pool and wait for each other.
      auto c = pool_.acquire();
      // PostgreSQL's default isolation takes a new snapshot per statement, so a push between two
      // reads could show. SQLite keeps the snapshot of the first read until the transaction ends.
      Transaction t(c, c->dialect() == Dialect::Postgres
                           ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                           : "BEGIN");
      auto counter = c->one("SELECT change_seq FROM accounts WHERE id = ?", {accountId});
      page.checkpoint = counter ? toInt((*counter)[0]) : 0;
      if (since > page.checkpoint) since = 0;  // a counter this account never reached
      for (const auto& r : c->query(
               "SELECT table_name, row_id, raised FROM sync_conflicts WHERE account_id = ? AND "
               "device_id = ? AND delivered = 0",
               {accountId, deviceId}))
        delivered.push_back({*r[0], *r[1], toInt(r[2])});
      // Rows of pending conflicts that the checkpoint would leave out come first.
      c->each(
          "SELECT r.table_name, r.row_id, r.operation, r.version, r.data FROM sync_conflicts k "
          "JOIN sync_rows r ON r.account_id = k.account_id AND r.table_name = k.table_name AND "
          "r.row_id = k.row_id WHERE k.account_id = ? AND k.device_id = ? AND k.delivered = 0 AND "
          "r.seq <= ? AND (r.device_id <> ? OR r.completed = 1) ORDER BY r.seq",
          {accountId, deviceId, since, deviceId}, [&](const SqlRow& r) { onRow(toRow(r)); });
      // One row past the bound says whether more follow; the checkpoint then ends at the last
      // row sent, so the next pull starts right after it.
      const int64_t limit = static_cast<int64_t>(std::max<size_t>(maxRows, 1)) + 1;
      size_t rows = 0, bytes = 0;
      int64_t last = since;
      // A row completed from its stored copy goes back to its writer too.
      c->each(
          "SELECT table_name, row_id, operation, version, data, seq FROM sync_rows WHERE "
          "account_id = ? AND seq > ? AND seq <= ? AND (device_id <> ? OR completed = 1) ORDER "
          "BY seq LIMIT ?",
          {accountId, since, page.checkpoint, deviceId, limit}, [&](const SqlRow& r) {
            if (page.more) return;
            // The first row is sent whatever its size, so a pull moves forward even with tiny
            // bounds. With maxRows 2 and changes 5, 7 and 9, the query fetches three; 5 and 7 are
            // sent, 9 sets more, and the checkpoint becomes 7. The byte bound is tested before a
            // row is added: with maxBytes 100, rows of 60, 70 and 10 bytes send the first two, 130
            // in all.
            if (rows > 0 && (rows >= maxRows || bytes >= maxBytes)) {
              page.more = true;
              return;
            }
            StoredRow row = toRow(r);
            ++rows;
            bytes += row.data.size();
            last = toInt(r[5]);
            onRow(row);
          });
      // Without more, the checkpoint stays at the account's counter, which also passes over this
      // device's own rows that were not sent.
      if (page.more) page.checkpoint = last;
      t.commit();
    }
    if (delivered.empty()) return page;
    // raised must still match: a conflict raised again under a higher number since the snapshot
    // keeps delivered = 0 and goes out with a later pull. A conflict whose row lies past a cut
    // page is marked as well; the row's number is above the checkpoint, so a following page brings
    // it.
    write([&](SqlConnection& c) {
      for (const auto& p : delivered)
        c.exec(
            "UPDATE sync_conflicts SET delivered = 1 WHERE account_id = ? AND device_id = ? AND "
            "table_name = ? AND row_id = ? AND raised = ?",
            {accountId, deviceId, p.table, p.id, p.raised});
    });
    return page;
  }

  // Applies every choice or none. If a stored row no longer has the cloudVersion given with its
  // choice, the rows that moved are returned and nothing is written; an empty result means the
  // choices were applied. A row the service does not hold passes the check. keepLocal writes the
  // given row as a new change; without it the stored row stands and just the conflict is removed.
  std::vector<StoredRow> resolve(const std::string& accountId, const std::string& deviceId,
                                 const std::vector<Resolution>& choices) override {
    std::vector<StoredRow> moved;
    write([&](SqlConnection& c) {
      int64_t seq = lockCounter(c, accountId);
      // Under the counter's lock, so no push lands between the check and the write.
      for (const Resolution& r : choices) {
        auto stored = c.one(
            "SELECT table_name, row_id, operation, version, data FROM sync_rows WHERE account_id = "
            "? AND table_name = ? AND row_id = ?",
            {accountId, r.row.table, r.row.id});
        if (stored && *(*stored)[3] != r.cloudVersion)
          moved.push_back(
              {*(*stored)[0], *(*stored)[1], *(*stored)[2], *(*stored)[3], *(*stored)[4]});
      }
      if (!moved.empty()) return;
      for (const Resolution& r : choices) {
        if (r.keepLocal) {
          // Declared in this block because w keeps a pointer to p until store has run.
          PushRow p(r.row);
          Write w{&p, ++seq, std::make_shared<std::string>(keysOf(p)), {}};
          auto existing = lookup(c, accountId, {&p});
          if (auto it = existing.begin(); it != existing.end())
            complete(c, accountId, it->second.keys, w);
          // Filed under the device that chose it: to any other device holding an older version
          // the row is then someone else's newer one, so its next push meets a conflict.
          std::vector<Write> one;
          one.push_back(std::move(w));
          store(c, accountId, deviceId, one);
          // Other devices with a conflict on this row get it raised again, since the stored row
          // their conflict was about has been replaced.
          c.exec(
              "UPDATE sync_conflicts SET raised = ?, delivered = 0 WHERE account_id = ? AND "
              "table_name = ? AND row_id = ? AND device_id <> ?",
              {seq, accountId, r.row.table, r.row.id, deviceId});
        }
        c.exec(
            "DELETE FROM sync_conflicts WHERE account_id = ? AND device_id = ? AND table_name = ? "
            "AND row_id = ?",
            {accountId, deviceId, r.row.table, r.row.id});
      }
      c.exec("UPDATE accounts SET change_seq = ? WHERE id = ?", {seq, accountId});
    });
    return moved;
  }

  std::optional<StoredRow> row(const std::string& accountId, const std::string& table,
                               const std::string& id) override {
    auto c = pool_.acquire();
    auto r = c->one(
        "SELECT table_name, row_id, operation, version, data FROM sync_rows WHERE account_id = ? "
        "AND table_name = ? AND row_id = ?",
        {accountId, table, id});
    if (!r) return std::nullopt;
    return StoredRow{*(*r)[0], *(*r)[1], *(*r)[2], *(*r)[3], *(*r)[4]};
  }

  AccountEncryption encryption(const std::string& accountId) override {
    auto c = pool_.acquire();
    auto r =
        c->one("SELECT state, wrapped_key, revision FROM account_encryption WHERE account_id = ?",
               {accountId});
    if (!r) return {};
    return AccountEncryption{*(*r)[0], *(*r)[1], toInt((*r)[2])};
  }

  // Writes when the stored revision is still expectedRevision, and returns the new one. Stored
  // revisions start at 1, so with 0 the UPDATE finds nothing and the INSERT creates the row; if
  // another writer created it first, DO NOTHING changes 0 rows and the result is nullopt. With 4
  // stored, a writer expecting 4 gets 5, and a second one that also expected 4 gets nullopt.
  std::optional<int64_t> setEncryption(const std::string& accountId, const AccountEncryption& next,
                                       int64_t expectedRevision) override {
    if (next.state != "plain" && next.state != "sealing" && next.state != "sealed")
      throw Error::invalidArgument("Unknown encryption state '" + next.state + "'");
    if (next.state != "plain" && next.wrappedKey.empty())
      throw Error::invalidArgument("An encrypted account needs its wrapped key");
    // One conditional statement each way, so two writers cannot both pass the check.
    auto c = pool_.acquire();
    int64_t changed = c->exec(
        "UPDATE account_encryption SET state = ?, wrapped_key = ?, revision = revision + 1 "
        "WHERE account_id = ? AND revision = ?",
        {next.state, next.wrappedKey, accountId, expectedRevision});
    if (changed == 0 && expectedRevision == 0)
      changed = c->exec(
          "INSERT INTO account_encryption (account_id, state, wrapped_key, revision) VALUES "
          "(?, ?, ?, 1) ON CONFLICT (account_id) DO NOTHING",
          {accountId, next.state, next.wrappedKey});
    if (changed == 0) return std::nullopt;
    return expectedRevision + 1;
  }

  // The counts are subqueries, so an account without sessions or rows is still listed, with 0; an
  // inner join would drop it.
  std::vector<AccountSummary> accountSummaries() override {
    auto c = pool_.acquire();
    std::vector<AccountSummary> out;
    c->each(
        "SELECT a.id, a.email, a.password_hash, a.display_name, a.terms_version, a.created_at, "
        "a.email_verified, a.disabled, (SELECT COUNT(*) FROM sessions s WHERE s.account_id = a.id "
        "AND s.revoked = 0), (SELECT COUNT(*) FROM sync_rows r WHERE r.account_id = a.id) FROM "
        "accounts a ORDER BY a.email",
        {}, [&](const SqlRow& x) {
          out.push_back(
              {Account{*x[0], *x[1], *x[2], x[3], *x[4], *x[5], toInt(x[6]) != 0, toInt(x[7]) != 0},
               toInt(x[8]), toInt(x[9])});
        });
    return out;
  }

  // Disabling also ends the account's sessions in the same transaction. Enabling clears the flag
  // but leaves them revoked, so the devices need new sessions. An unknown id returns false.
  bool setAccountDisabled(const std::string& accountId, bool disabled) override {
    bool found = false;
    write([&](SqlConnection& c) {
      found = c.exec("UPDATE accounts SET disabled = ? WHERE id = ?",
                     {int64_t(disabled ? 1 : 0), accountId}) == 1;
      if (!found || !disabled) return;
      c.exec("UPDATE sessions SET revoked = 1 WHERE account_id = ?", {accountId});
      c.exec(
          "DELETE FROM access_tokens WHERE session_id IN (SELECT id FROM sessions WHERE "
          "account_id = ?)",
          {accountId});
    });
    return found;
  }

  void ping() override {
    auto c = pool_.acquire();
    c->one("SELECT 1");
  }

  StorageStats stats() override {
    auto c = pool_.acquire();
    StorageStats st;
    // Table names cannot be bound as parameters, so they come from the fixed list kTables.
    // COUNT(*) gives one row even for an empty table, so r is read without a check.
    for (const char* table : kTables) {
      auto r = c->one(std::string("SELECT COUNT(*) FROM ") + table);
      st.tableRows.emplace_back(table, toInt((*r)[0]));
      if (std::string_view(table) == "accounts") st.accounts = toInt((*r)[0]);
    }
    c->each("SELECT table_name, COUNT(*) FROM sync_rows GROUP BY table_name ORDER BY table_name",
            {}, [&](const SqlRow& x) { st.syncedRows.emplace_back(*x[0], toInt(x[1])); });
    auto size = c->one(c->dialect() == Dialect::Postgres
                           ? "SELECT pg_database_size(current_database())"
                           : "SELECT page_count * page_size FROM pragma_page_count(), "
                             "pragma_page_size()");
    st.databaseBytes = size ? toInt((*size)[0]) : 0;
    return st;
  }

 private:
  static constexpr const char* kTables[] = {
      "accounts",    "sessions",        "access_tokens",         "refresh_tokens",
      "sync_rows",   "sync_conflicts",  "pending_registrations", "sign_in_attempts",
      "rate_limits", "password_resets", "account_encryption"};

  // PostgreSQL's CREATE INDEX IF NOT EXISTS takes its table's share lock before it looks for the
  // index, and holds it to the end of the transaction: an instance starting beside others under
  // load deadlocked with their pushes. An index already there is not asked for again.
  static bool indexExists(SqlConnection& c, std::string_view statement) {
    // The name is cut out of the statement: "CREATE INDEX IF NOT EXISTS sync_rows_seq ON ..."
    // gives sync_rows_seq. An index statement in kSchema that is spelled differently would not be
    // recognised and would run at each start.
    constexpr std::string_view prefix = "CREATE INDEX IF NOT EXISTS ";
    if (c.dialect() != Dialect::Postgres || statement.substr(0, prefix.size()) != prefix)
      return false;
    std::string_view rest = statement.substr(prefix.size());
    std::string name(rest.substr(0, rest.find(' ')));
    // to_regclass gives NULL for an unknown name instead of raising an error, which would abort
    // the whole transaction.
    auto r = c.one("SELECT to_regclass(?)::text", {name});
    return r && (*r)[0].has_value();
  }

  // Accounts gained `disabled` (an operator's switch) after the first release of the service.
  static void addAccountColumns(SqlConnection& c) {
    if (!hasColumn(c, "accounts", "disabled"))
      c.exec("ALTER TABLE accounts ADD COLUMN disabled INTEGER NOT NULL DEFAULT 0");
  }

  // Asked before ALTER TABLE, which takes the table's exclusive lock even when the column is
  // there (the same deadlock as the indexes above).
  static bool hasColumn(SqlConnection& c, const std::string& table, const std::string& column) {
    if (c.dialect() == Dialect::Postgres)
      return c
          .one(
              "SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
              "AND table_name = ? AND column_name = ?",
              {table, column})
          .has_value();
    return c.one("SELECT 1 FROM pragma_table_info('" + table + "') WHERE name = ?", {column})
        .has_value();
  }

  // Rolls back unless committed; a connection whose rollback fails is dropped from the pool.
  class Transaction {
   public:
    // Declare it after the lease: it is then destroyed first, so ROLLBACK runs before the
    // connection returns to the pool. If BEGIN throws, the destructor does not run and there is
    // nothing to roll back.
    Transaction(Pool::Lease& c, const char* begin) : c_(c) { c_->exec(begin); }
    ~Transaction() {
      if (done_) return;
      // An exception leaving a destructor would end the program, so the failure is recorded on the
      // lease instead.
      try {
        c_->exec("ROLLBACK");
      } catch (...) {
        c_.markBroken();
      }
    }
    void commit() {
      c_->exec("COMMIT");
      // Set after COMMIT has succeeded, so a failed COMMIT is followed by a ROLLBACK.
      done_ = true;
    }

   private:
    Pool::Lease& c_;
    bool done_ = false;
  };

  // Runs f in one transaction: an exception from f rolls everything back and passes on, while an
  // early return from f still commits. BEGIN IMMEDIATE takes SQLite's write lock at once; with
  // plain BEGIN, two transactions that both read first could block each other when they come to
  // write.
  template <typename F>
  void write(F&& f) {
    auto c = pool_.acquire();
    Transaction t(c, c->dialect() == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    f(*c);
    t.commit();
  }

  std::optional<Account> findAccount(const std::string& where, const std::string& value) {
    auto c = pool_.acquire();
    auto r = c->one(
        "SELECT id, email, password_hash, display_name, terms_version, created_at, "
        "email_verified, "
        "disabled FROM accounts WHERE " +
            where,
        {value});
    if (!r) return std::nullopt;
    const SqlRow& x = *r;
    return Account{*x[0], *x[1], *x[2], x[3], *x[4], *x[5], toInt(x[6]) != 0, toInt(x[7]) != 0};
  }

  // toPending reads these columns by position, so the two must change together.
  static constexpr const char* kPendingColumns =
      "SELECT id, email, password_hash, display_name, terms_version, created_at, code_hash, "
      "link_hash, expires_at, attempts FROM pending_registrations";

  static PendingRegistration toPending(const SqlRow& x) {
    return PendingRegistration{*x[0], *x[1], *x[2], x[3],        *x[4],
                               *x[5], *x[6], *x[7], toInt(x[8]), static_cast<int>(toInt(x[9]))};
  }

  // An account's own records: it, its reset code, its sessions and their tokens (on its own,
  // for an account that never held synced rows).
  static void removeAccount(SqlConnection& c, const std::string& accountId) {
    // The tokens are found through the sessions table, so they go before the sessions do.
    for (const char* table : {"access_tokens", "refresh_tokens"})
      c.exec(std::string("DELETE FROM ") + table +
                 " WHERE session_id IN (SELECT id FROM sessions WHERE account_id = ?)",
             {accountId});
    c.exec("DELETE FROM sessions WHERE account_id = ?", {accountId});
    c.exec("DELETE FROM password_resets WHERE account_id = ?", {accountId});
    c.exec("DELETE FROM accounts WHERE id = ?", {accountId});
  }

  // A keepSessionId that matches none of the account's sessions ends them all. Refresh tokens are
  // left to the revoked flag and the next sweep, as in revokeSession.
  static void endSessions(SqlConnection& c, const std::string& accountId,
                          const std::string& keepSessionId) {
    c.exec("UPDATE sessions SET revoked = 1 WHERE account_id = ? AND id <> ?",
           {accountId, keepSessionId});
    c.exec(
        "DELETE FROM access_tokens WHERE session_id IN (SELECT id FROM sessions WHERE account_id "
        "= ? AND id <> ?)",
        {accountId, keepSessionId});
  }

  // Takes the account's change counter for the rest of the transaction.
  static int64_t lockCounter(SqlConnection& c, const std::string& accountId) {
    // FOR UPDATE makes a second push to the account wait here until the first commits, then read
    // the new counter. SQLite has no such clause and needs none, as write already holds the file's
    // write lock. An unknown account throws, which rolls the transaction back.
    const char* sql = c.dialect() == Dialect::Postgres
                          ? "SELECT change_seq FROM accounts WHERE id = ? FOR UPDATE"
                          : "SELECT change_seq FROM accounts WHERE id = ?";
    auto r = c.one(sql, {accountId});
    if (!r) throw Error::notFound("Account not found");
    return toInt((*r)[0]);
  }

  // Sync rows gained `completed` and `data_keys` (the data's keys as a JSON list, so a push need
  // not parse every stored row to see which keys it lacks) after the first release of the
  // service.
  static void addLaterColumns(SqlConnection& c) {
    const std::pair<const char*, const char*> columns[] = {
        {"completed", "INTEGER NOT NULL DEFAULT 0"}, {"data_keys", "TEXT"}};
    for (const auto& [name, type] : columns)
      if (!hasColumn(c, "sync_rows", name))
        c.exec(std::string("ALTER TABLE sync_rows ADD COLUMN ") + name + " " + type);
  }

  struct Existing {
    std::string version;
    std::string device;
    std::string keys;  // the stored data's keys, as a JSON list
  };

  // The stored version, writing device and keys of each pushed row the service already holds.
  // Rows stored before `data_keys` existed have their keys read from the data.
  static std::unordered_map<std::string, Existing> lookup(SqlConnection& c,
                                                          const std::string& accountId,
                                                          const std::vector<const PushRow*>& rows) {
    std::unordered_map<std::string, Existing> found;
    // Both engines return the same five columns in this order. The key list may be NULL, as
    // json_agg gives for data without keys, and then counts as an empty list.
    auto keep = [&](const SqlRow& r) {
      found[rowKey(*r[0], *r[1])] = {*r[2], *r[3], r[4].value_or("[]")};
    };
    // The wanted keys travel as one JSON parameter, so a large push needs one round trip, and the
    // statement text stays the same and is prepared once.
    if (c.dialect() == Dialect::Postgres) {
      Json keys = Json::array();
      for (const PushRow* p : rows) keys.push_back({{"t", p->table()}, {"i", p->id()}});
      c.each(
          "SELECT s.table_name, s.row_id, s.version, s.device_id, COALESCE(s.data_keys, (SELECT "
          "json_agg(n) FROM json_object_keys(s.data::json) AS n)::text) FROM sync_rows s JOIN "
          "json_to_recordset(?::json) AS k(t text, i text) ON s.table_name = k.t AND s.row_id = "
          "k.i WHERE s.account_id = ?",
          {keys.dump(), accountId}, keep);
    } else {
      for (const PushRow* p : rows)
        c.each(
            "SELECT table_name, row_id, version, device_id, COALESCE(data_keys, (SELECT "
            "json_group_array(key) FROM json_each(data))) FROM sync_rows WHERE account_id = ? "
            "AND "
            "table_name = ? AND row_id = ?",
            {accountId, std::string(p->table()), std::string(p->id())}, keep);
    }
    return found;
  }

  // The keys of a pushed row's data as a compact JSON list, in the data's order.
  static std::string keysOf(const PushRow& p) {
    if (p.keys()) return *p.keys();
    return keysOf(p.data());
  }
  static std::string keysOf(std::string_view dataText) {
    std::string text = "[";
    Json data = Json::parse(dataText, nullptr, false);
    if (data.is_object())
      for (const auto& [k, v] : data.items()) {
        // No space after the comma, so two keys give ["a","b"]. complete first compares these
        // lists as text, and another layout would cost it a parse for each row.
        if (text.size() > 1) text += ',';
        appendJsonString(text, k);
      }
    return text + "]";
  }

  // One accepted row: its change number, its data's keys and, when the service completed it
  // from the stored copy, the completed data. Small: a push may hold a million.
  struct Write {
    const PushRow* p;
    int64_t seq;
    std::shared_ptr<const std::string> keys;
    std::unique_ptr<std::string> completedData;
    std::string data() const { return completedData ? *completedData : std::string(p->data()); }
    // Stored with the row: pull sends a row with completed = 1 back to the device that pushed it,
    // which does not have the merged data.
    int64_t completed() const { return completedData ? 1 : 0; }
  };

  // Completes the pushed row with the stored values of the keys it leaves out: a device of an
  // older version must not erase what a newer one stored. Nothing to do when it has them all.
  static void complete(SqlConnection& c, const std::string& accountId,
                       const std::string& storedKeysJson, Write& w) {
    if (storedKeysJson == *w.keys) return;  // the usual case: the same columns in the same order
    Json storedKeys = Json::parse(storedKeysJson, nullptr, false);
    Json pushedKeys = Json::parse(*w.keys, nullptr, false);
    if (!storedKeys.is_array() || !pushedKeys.is_array()) return;
    bool missing = false;
    for (const auto& k : storedKeys)
      missing = missing || std::find(pushedKeys.begin(), pushedKeys.end(), k) == pushedKeys.end();
    if (!missing) return;
    const PushRow& p = *w.p;
    Json pushed = Json::parse(p.data(), nullptr, false);
    auto r =
        c.one("SELECT data FROM sync_rows WHERE account_id = ? AND table_name = ? AND row_id = ?",
              {accountId, std::string(p.table()), std::string(p.id())});
    if (!pushed.is_object() || !r || !(*r)[0]) return;
    Json stored = Json::parse(*(*r)[0], nullptr, false);
    if (!stored.is_object()) return;
    // Pushed values win and stored ones fill the gaps: stored {"a":1,"b":2} and pushed {"a":9}
    // give {"a":9,"b":2}. The same keys in another order do not get this far, since missing stays
    // false.
    for (auto& [k, v] : stored.items())
      if (!pushed.contains(k)) pushed[k] = std::move(v);
    w.completedData = std::make_unique<std::string>();
    appendJson(*w.completedData, pushed);
    w.keys = std::make_shared<std::string>(keysOf(*w.completedData));
  }

  // The conflict rule: versions are compared for equality only, so device clocks never matter.
  static bool conflicts_(const PushRow& p, const std::string& storedVersion,
                         const std::string& storedDevice, const std::string& deviceId) {
    // A device does not conflict with its own last write, even when it names no seen version. An
    // insert passes if the same version is already stored. Other operations must name the stored
    // version: with v7 stored by device A, device B is accepted having seen v7 and in conflict
    // having seen v6 or nothing.
    if (storedDevice == deviceId) return false;
    if (p.operation() == "insert") return storedVersion != p.version();
    return !p.seenVersion() || *p.seenVersion() != storedVersion;
  }

  static void store(SqlConnection& c, const std::string& accountId, const std::string& deviceId,
                    const std::vector<Write>& rows) {
    if (rows.empty()) return;
    // A replaced row takes the new seq, so it moves to the end of the account's change order and
    // devices with an older checkpoint get it again.
    const char* upsert =
        " ON CONFLICT (account_id, table_name, row_id) DO UPDATE SET operation = "
        "excluded.operation, version = excluded.version, device_id = excluded.device_id, seq = "
        "excluded.seq, data = excluded.data, completed = excluded.completed, data_keys = "
        "excluded.data_keys";
    const std::string insert =
        "INSERT INTO sync_rows (account_id, table_name, row_id, operation, version, device_id, "
        "seq, data, completed, data_keys) VALUES ";
    // Ten placeholders for the ten columns above; the parameters below follow the same order, and
    // reserve counts ten per row.
    const char* values = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    if (c.dialect() == Dialect::Postgres) {
      // Many rows per statement, the values as plain parameters (no JSON to build or for the
      // database to parse): a round trip per row would dominate a large push. Statements hold
      // 2^k rows so a connection prepares at most a dozen shapes.
      size_t at = 0;
      while (at < rows.size()) {
        // Finds the largest power of two, at most 1024, that fits what is left: 1500 rows go out
        // as 1024, 256, 128, 64, 16, 8 and 4. A statement of 1024 rows uses 10240 parameters,
        // below the 65535 that PostgreSQL accepts.
        size_t n = 1024;
        while (n > rows.size() - at) n /= 2;
        std::string sql = insert;
        SqlParams params;
        params.reserve(n * 10);
        for (size_t i = 0; i < n; ++i) {
          const Write& w = rows[at + i];
          if (i) sql += ", ";
          sql += values;
          params.insert(params.end(), {accountId, std::string(w.p->table()), std::string(w.p->id()),
                                       std::string(w.p->operation()), std::string(w.p->version()),
                                       deviceId, w.seq, w.data(), w.completed(), *w.keys});
        }
        c.exec(sql + upsert, params);
        at += n;
      }
    } else {
      // SQLite runs in the process: one cached statement per row costs no round trip.
      const std::string one = insert + values + upsert;
      for (const Write& w : rows)
        c.exec(one, {accountId, std::string(w.p->table()), std::string(w.p->id()),
                     std::string(w.p->operation()), std::string(w.p->version()), deviceId, w.seq,
                     w.data(), w.completed(), *w.keys});
    }
  }

  Pool pool_;
};

}  // namespace

// The prefix picks the engine. The lambda keeps its own copy of the path or URL, because the pool
// calls it later, whenever it needs another connection. The constructor sets up the schema before
// this returns, so a database that cannot be opened throws here. Both kinds use at most 16
// connections.
std::unique_ptr<Storage> openStorage(const std::string& url) {
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) throw Error::invalidArgument("--db sqlite: needs a file path");
    return std::make_unique<SqlStorage>([path] { return openSqlite(path); }, 16);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
    return std::make_unique<SqlStorage>([url] { return openPostgres(url); }, 16);
  throw Error::invalidArgument("--db must be sqlite:PATH or a postgresql:// connection string");
}

}  // namespace velnor::server
