#pragma once
// Everything the service keeps: accounts, sessions and tokens, synchronised rows, pending
// conflicts and rate-limit counters. One interface, two engines (SQLite file or PostgreSQL);
// every row query carries the account in its key. All methods are safe to call from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velnor::server {

struct Account {
  std::string id;
  std::string email;  // lower case
  std::string passwordHash;
  std::optional<std::string> displayName;
  std::string termsVersion;
  std::string createdAt;
  bool emailVerified = false;
  // Set by the operator: no sign-in, no refresh, no session.
  bool disabled = false;
};

// A registration for an address whose account is not verified yet: it replaces that account
// once its own code (or link) is verified, so only the owner of the mailbox gets the address.
struct PendingRegistration {
  std::string id;  // the account's id once it is verified
  std::string email;
  std::string passwordHash;
  std::optional<std::string> displayName;
  std::string termsVersion;
  std::string createdAt;
  std::string codeHash;
  std::string linkHash;
  int64_t expiresAt = 0;  // unix seconds
  int attempts = 0;
};

// The state of one sign-in key (an account and a network address): how many failures in a row,
// and from when the next attempt is taken.
struct AttemptClaim {
  bool allowed = false;
  int64_t failures = 0;
  int64_t allowedAtMs = 0;
};

// What a sweep removed, for the log.
struct SweepCounts {
  int64_t tokens = 0;
  int64_t sessions = 0;
  int64_t limits = 0;
  int64_t accounts = 0;
};

struct Verification {
  std::string codeHash;
  int64_t expiresAt = 0;  // unix seconds
  int attempts = 0;
};

struct TokenOwner {
  std::string accountId;
  std::string sessionId;
  std::string scope;  // "full" or "verify"
};

enum class RefreshClaim { Unknown, Claimed, AlreadyUsed };
struct RefreshState {
  RefreshClaim claim = RefreshClaim::Unknown;
  TokenOwner owner;
  int64_t usedAt = 0;  // unix milliseconds of the first use, for AlreadyUsed
};

// One account as an operator's listing shows it.
struct AccountSummary {
  Account account;
  int64_t liveSessions = 0;
  int64_t syncedRows = 0;
};

// What `stats` prints: accounts, rows in each of the service's tables, rows of each synced
// table, and the database's size on disk.
struct StorageStats {
  int64_t accounts = 0;
  std::vector<std::pair<std::string, int64_t>> tableRows;
  std::vector<std::pair<std::string, int64_t>> syncedRows;
  int64_t databaseBytes = 0;
};

// One row as the service stores it; `data` is compact JSON text already carrying the
// bookkeeping a receiver needs.
struct StoredRow {
  std::string table;
  std::string id;
  std::string operation;
  std::string version;
  std::string data;
};

// One pushed row, small: a push may hold a million of them. Its id, version, data and the
// version it last saw share one string, read through the accessors.
class PushRow {
 public:
  PushRow() = default;
  // `table` and `operation` must outlive the row (the catalogue's names, the wire's words).
  PushRow(std::string_view table, std::string_view operation, std::string_view id,
          std::string_view version, std::string_view data,
          std::optional<std::string_view> seenVersion = std::nullopt,
          std::shared_ptr<const std::string> keys = nullptr);
  // A stored row's fields (a resolve's kept row).
  explicit PushRow(const StoredRow& row)
      : PushRow(row.table, row.operation, row.id, row.version, row.data) {}

  std::string_view table() const { return table_; }
  std::string_view operation() const { return operation_; }
  std::string_view id() const { return std::string_view(text_).substr(0, idEnd_); }
  std::string_view version() const {
    return std::string_view(text_).substr(idEnd_, versionEnd_ - idEnd_);
  }
  std::string_view data() const {
    return std::string_view(text_).substr(versionEnd_, dataEnd_ - versionEnd_);
  }
  // The version the pushing device last saw (`server_updated_at` of the pushed row), if any.
  std::optional<std::string_view> seenVersion() const {
    if (!seen_) return std::nullopt;
    return std::string_view(text_).substr(dataEnd_);
  }
  // The keys of the data as a compact JSON list, when the caller had them at hand (read from the
  // data otherwise); the rows of one push with the same keys may share one list.
  const std::shared_ptr<const std::string>& keys() const { return keys_; }

 private:
  std::string_view table_;
  std::string_view operation_;
  std::string text_;
  std::shared_ptr<const std::string> keys_;
  uint32_t idEnd_ = 0;
  uint32_t versionEnd_ = 0;
  uint32_t dataEnd_ = 0;
  bool seen_ = false;
};

// Whether an account's rows travel sealed (private sync), and the data key as its devices
// wrapped it: JSON text the service stores and returns without reading. `revision` counts the
// writes, so two devices changing it at once cannot overwrite each other unseen.
struct AccountEncryption {
  std::string state = "plain";  // "plain", "sealing" (the sealed copy is being uploaded), "sealed"
  std::string wrappedKey;       // empty while plain
  int64_t revision = 0;
};

// A writer's choice in a conflict, as the device that made it sends it.
struct Resolution {
  bool keepLocal = false;
  // The table and id; when `keepLocal`, the whole row as that device holds it.
  StoredRow row;
  // The version of the stored row the writer decided against.
  std::string cloudVersion;
};

inline PushRow::PushRow(std::string_view table, std::string_view operation, std::string_view id,
                        std::string_view version, std::string_view data,
                        std::optional<std::string_view> seenVersion,
                        std::shared_ptr<const std::string> keys)
    : table_(table), operation_(operation), keys_(std::move(keys)), seen_(seenVersion.has_value()) {
  text_.reserve(id.size() + version.size() + data.size() + (seen_ ? seenVersion->size() : 0));
  text_ += id;
  idEnd_ = static_cast<uint32_t>(text_.size());
  text_ += version;
  versionEnd_ = static_cast<uint32_t>(text_.size());
  text_ += data;
  dataEnd_ = static_cast<uint32_t>(text_.size());
  if (seen_) text_ += *seenVersion;
}

class Storage {
 public:
  virtual ~Storage() = default;

  // Accounts. createAccount returns false when the address is taken.
  virtual bool createAccount(const Account& account) = 0;
  virtual std::optional<Account> accountByEmail(const std::string& email) = 0;
  virtual std::optional<Account> accountById(const std::string& id) = 0;
  virtual void setVerification(const std::string& accountId, const std::string& codeHash,
                               const std::string& linkHash, int64_t expiresAt) = 0;
  virtual std::optional<Verification> verification(const std::string& accountId) = 0;
  virtual void countVerifyAttempt(const std::string& accountId) = 0;
  virtual void markVerified(const std::string& accountId) = 0;
  // The account whose unexpired verification link has this hash.
  virtual std::optional<std::string> accountByLinkHash(const std::string& linkHash,
                                                       int64_t now) = 0;

  // Registrations waiting for their code. add keeps the newest `keepPerAddress` of the address.
  virtual void addPendingRegistration(const PendingRegistration& pending,
                                      size_t keepPerAddress) = 0;
  // The address's unexpired pending registrations, newest first.
  virtual std::vector<PendingRegistration> pendingRegistrations(const std::string& email,
                                                                int64_t now) = 0;
  virtual std::optional<PendingRegistration> pendingRegistration(const std::string& id) = 0;
  virtual std::optional<std::string> pendingByLinkHash(const std::string& linkHash,
                                                       int64_t now) = 0;
  virtual void setPendingCode(const std::string& id, const std::string& codeHash,
                              const std::string& linkHash, int64_t expiresAt) = 0;
  virtual void countPendingAttempt(const std::string& id) = 0;
  // In one transaction: the address's unverified account and its sessions go, the pending
  // registration becomes a verified account of the same id, and every other pending
  // registration of the address goes. False (nothing changed) when a verified account holds
  // the address or the registration is gone.
  virtual bool promotePendingRegistration(const std::string& id) = 0;

  // Sessions and tokens; only hashes of tokens are stored.
  virtual void createSession(const std::string& sessionId, const std::string& accountId,
                             const std::string& scope, int64_t now) = 0;
  virtual void addAccessToken(const std::string& hash, const std::string& sessionId,
                              int64_t expiresAt) = 0;
  virtual void addRefreshToken(const std::string& hash, const std::string& sessionId,
                               int64_t expiresAt) = 0;
  virtual std::optional<TokenOwner> accessTokenOwner(const std::string& hash, int64_t now) = 0;
  // Marks the refresh token used (once) and tells whether this call was the first use.
  virtual RefreshState claimRefreshToken(const std::string& hash, int64_t nowMs) = 0;
  virtual void revokeSession(const std::string& sessionId) = 0;

  // Password resets by a mailed code: one per account, a new one replaces it.
  virtual void setPasswordReset(const std::string& accountId, const std::string& codeHash,
                                int64_t expiresAt) = 0;
  virtual std::optional<Verification> passwordReset(const std::string& accountId) = 0;
  virtual void countResetAttempt(const std::string& accountId) = 0;
  // In one transaction: the new password hash, the account's reset code gone, and every session
  // of the account but `keepSessionId` (empty: every one) ended. With `verifyAddress` the address
  // counts as verified too (a reset code came through its mailbox).
  virtual void setPassword(const std::string& accountId, const std::string& passwordHash,
                           const std::string& keepSessionId, bool verifyAddress) = 0;
  // Ends every session of the account but `keepSessionId` (empty: every one).
  virtual void revokeAccountSessions(const std::string& accountId,
                                     const std::string& keepSessionId) = 0;
  // In one transaction, the account and everything held for it: synchronised rows, conflicts,
  // sessions and their tokens, verification and reset codes, the pending registrations, sign-in
  // delays and rate-limit counters of its address and id. Nothing of another account is touched.
  // False (nothing changed) when there is no such account.
  virtual bool deleteAccount(const std::string& accountId) = 0;

  // Counts one hit for `key` in a fixed window; returns the hits in the current window.
  virtual int64_t countHit(const std::string& key, int64_t now, int64_t windowSeconds) = 0;
  // The hits of `key` in its current window, without counting one.
  virtual int64_t hits(const std::string& key, int64_t now, int64_t windowSeconds) = 0;

  // Sign-in attempts per key. claimAttempt allows the attempt when the key has no entry or
  // its entry allows one at `nowMs`; an allowed attempt holds the key until nowMs + holdMs so
  // that attempts sent at once wait for its outcome. With `firstWaitMs` > 0, a key without an
  // entry is refused and allowed from nowMs + firstWaitMs.
  virtual AttemptClaim claimAttempt(const std::string& key, int64_t nowMs, int64_t holdMs,
                                    int64_t firstWaitMs) = 0;
  virtual void recordFailure(const std::string& key, int64_t failures, int64_t allowedAtMs) = 0;
  virtual void clearAttempts(const std::string& key) = 0;

  // Removes tokens expired before `now`, sessions with no live token, rate-limit entries and
  // sign-in keys untouched since `staleBefore`, pending registrations expired before `now` and
  // accounts created before `unverifiedBefore` (ISO text) and still unverified.
  virtual SweepCounts sweep(int64_t now, int64_t staleBefore,
                            const std::string& unverifiedBefore) = 0;

  // Sync. push stores the rows that do not conflict, all in one transaction, and returns the ids
  // of those that do (recording them for the device's next pull). A stored key that a pushed row
  // leaves out keeps its stored value (a device of an older version does not know that column);
  // such a completed row goes to every device's next pull, the pusher's too, since the pusher
  // holds only what it sent.
  virtual std::vector<std::string> push(const std::string& accountId, const std::string& deviceId,
                                        const std::vector<PushRow>& rows) = 0;
  // Streams the changes after `since` not written by `deviceId` (or completed from the stored
  // copy), each row once in its latest version and in change order, preceded by the rows of the
  // device's pending conflicts. Stops after `maxRows` changes or once their data reaches
  // `maxBytes` (always at least one); the conflicts' rows do not count. Returns the change
  // counter the streamed rows cover and whether more follow it.
  struct PullPage {
    int64_t checkpoint = 0;
    bool more = false;
  };
  virtual PullPage pull(const std::string& accountId, const std::string& deviceId, int64_t since,
                        size_t maxRows, size_t maxBytes,
                        const std::function<void(const StoredRow&)>& onRow) = 0;
  // Settles `deviceId`'s conflicts, all in one transaction. When a stored row is no longer at the
  // version its resolution names, nothing is stored and those rows are returned as stored now
  // (the writer decides again). A kept row becomes a new version written by `deviceId`
  // (completed from the stored copy like a pushed row); every other device's conflict on it
  // stays, and goes out again with that device's next pull.
  virtual std::vector<StoredRow> resolve(const std::string& accountId, const std::string& deviceId,
                                         const std::vector<Resolution>& choices) = 0;
  // The stored row, for tests and tools.
  virtual std::optional<StoredRow> row(const std::string& accountId, const std::string& table,
                                       const std::string& id) = 0;

  // Private sync. An account never written reads as plain at revision 0.
  virtual AccountEncryption encryption(const std::string& accountId) = 0;
  // Stores `next`'s state and key when the stored revision is still `expectedRevision` and
  // returns the new revision; nothing, and no change, when another write came first. Throws
  // Error::invalidArgument for an unknown state, or a sealing or sealed state without a key.
  virtual std::optional<int64_t> setEncryption(const std::string& accountId,
                                               const AccountEncryption& next,
                                               int64_t expectedRevision) = 0;

  // Operator tools, safe while instances serve the same database.
  // Every account, ordered by address.
  virtual std::vector<AccountSummary> accountSummaries() = 0;
  // Disabling also ends every session of the account, so its tokens stop working at once.
  // False when there is no such account.
  virtual bool setAccountDisabled(const std::string& accountId, bool disabled) = 0;
  // Runs the cheapest query; throws Error::database when the database cannot be reached.
  virtual void ping() = 0;
  virtual StorageStats stats() = 0;
};

// "sqlite:PATH" or a "postgresql://" / "postgres://" connection string. Creates the schema.
std::unique_ptr<Storage> openStorage(const std::string& url);

}  // namespace velnor::server
