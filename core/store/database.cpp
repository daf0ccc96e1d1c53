/*
 * Wraps one SQLite connection: it opens and migrates on demand, hands out statements from a cache,
 * and nests transactions by depth. query() calls open() first, so callers need no set-up step;
 * open() in turn runs migrate(), which uses query() and transaction() on the handle just stored. A
 * Query borrows a cached statement and marks it busy until its destructor resets it, so a second
 * request for the same text meanwhile gets a statement of its own. Queries must be gone before
 * close(), which finalizes the cached statements they borrow.
 */
#include "core/store/database.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>

#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/platform/files.h"

namespace velnor {

// ---- Query ----

Query::Query(sqlite3* db, sqlite3_stmt* stmt, bool owned, bool* busyFlag)
    : db_(db), stmt_(stmt), owned_(owned), busy_(busyFlag) {
  if (busy_) *busy_ = true;
}

Query::Query(Query&& o) noexcept : db_(o.db_), stmt_(o.stmt_), owned_(o.owned_), busy_(o.busy_) {
  // The moved-from Query must neither reset the statement nor clear the flag; a null stmt_ makes
  // its destructor return at once.
  o.stmt_ = nullptr;
  o.busy_ = nullptr;
}

Query::~Query() {
  if (!stmt_) return;
  if (owned_) {
    sqlite3_finalize(stmt_);
  } else {
    sqlite3_reset(stmt_);
    // A reset keeps the bindings, so they are cleared as well; otherwise a parameter left unbound
    // next time would carry this call's value.
    sqlite3_clear_bindings(stmt_);
  }
  if (busy_) *busy_ = false;
}

void Query::fail() const {
  throw Error::database(sqlite3_errmsg(db_));
}

Query& Query::bind(int index, const SqlValue& value) {
  std::visit([&](const auto& v) { bind(index, v); }, value);
  return *this;
}

Query& Query::bindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail();
  return *this;
}

Query& Query::bindInt(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
  return *this;
}

Query& Query::bindDouble(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) fail();
  return *this;
}

Query& Query::bindText(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller's string may be a
  // temporary.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK)
    fail();
  return *this;
}

Query& Query::bindBlob(int index, const std::vector<uint8_t>& bytes) {
  if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
    fail();
  return *this;
}

Query& Query::bindAll(const std::vector<SqlValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i + 1), values[i]);
  return *this;
}

bool Query::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail();
}

int64_t Query::run() {
  while (step()) {
  }
  // SQLite keeps this count from the latest INSERT, UPDATE or DELETE, so after another kind of
  // statement it does not describe the one just run.
  return sqlite3_changes64(db_);
}

bool Query::isNull(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
int Query::columnType(int col) const {
  return sqlite3_column_type(stmt_, col);
}
int64_t Query::getInt(int col) const {
  return sqlite3_column_int64(stmt_, col);
}
double Query::getDouble(int col) const {
  return sqlite3_column_double(stmt_, col);
}

std::string Query::getText(int col) const {
  return std::string(getTextView(col));
}

std::string_view Query::getTextView(int col) const {
  // The text call comes before the byte count because it may convert the value, which can change
  // its length. SQL NULL gives an empty view; getOptText tells it from an empty text.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (!p) return {};
  return {p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))};
}

std::optional<std::string> Query::getOptText(int col) const {
  if (isNull(col)) return std::nullopt;
  return getText(col);
}

std::optional<int64_t> Query::getOptInt(int col) const {
  if (isNull(col)) return std::nullopt;
  return getInt(col);
}

std::vector<uint8_t> Query::getBlob(int col) const {
  auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  // A zero-length blob also comes back as a null pointer, so it and SQL NULL both read as an empty
  // vector.
  return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{};
}

// ---- Database ----

namespace {
constexpr size_t kMaxCachedStatements = 256;

// The live database and its journal files: an export or backup written over one of them would
// wipe the library at the next start.
std::vector<std::filesystem::path> liveFiles(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> out{file};
  for (const char* suffix : {"-wal", "-shm", "-journal"}) out.emplace_back(file.string() + suffix);
  return out;
}
}  // namespace

Database::Database(std::filesystem::path file, Clock& clock, std::vector<Migration> migrations)
    : file_(std::move(file)), clock_(clock), migrations_(std::move(migrations)) {
  for (const auto& f : liveFiles(file_)) protectFromWrites(f);
}

Database::~Database() {
  close();
  for (const auto& f : liveFiles(file_)) releaseFromWrites(f);
}

void Database::close() {
  // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the last
  // one was finalized.
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.stmt);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  depth_ = 0;
}

void Database::open() {
  if (db_) return;
  std::error_code ec;
  if (file_.has_parent_path()) {
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
      throw Error::database("Could not create the data folder " + file_.parent_path().string() +
                            ": " + ec.message());
    }
  }
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(file_.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which must be closed. The message belongs to
    // that handle, so it is copied first.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    throw Error::database(message);
  }
  // Stored before migrate() runs, because the query() calls in there call open() again and must
  // find the database open.
  db_ = handle;
  try {
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, 5000);
    // The write-ahead journal can only be chosen outside a transaction, so the connection
    // sets it before the migrations run. With it, NORMAL synchronisation keeps every commit
    // safe from a crash of the program while sparing the disk a flush per autosave.
    // A library of a million words is a few dozen megabytes; a 32 MiB page cache keeps a whole
    // load in memory instead of re-reading it from the file each time.
    execScript(
        "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        " PRAGMA cache_size = -32768;");
    migrate();
  } catch (...) {
    close();
    throw;
  }
}

void Database::execScript(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw Error::database(message);
  }
}

void Database::migrate() {
  execScript(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY,"
      " description TEXT NOT NULL,"
      " installed_on TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),"
      " success BOOLEAN NOT NULL,"
      " checksum BLOB NOT NULL,"
      " execution_time INTEGER NOT NULL)");

  struct Recorded {
    int64_t version;
    bool success;
    std::vector<uint8_t> checksum;
  };
  std::vector<Recorded> recorded;
  {
    // The enclosing block ends the SELECT before the migrations start to write; the rows live on
    // in `recorded`.
    auto q = query("SELECT version, success, checksum FROM schema_migrations ORDER BY version");
    while (q.step()) recorded.push_back({q.getInt(0), q.getInt(1) != 0, q.getBlob(2)});
  }
  for (const auto& r : recorded) {
    if (!r.success) {
      throw Error::database("Migration " + std::to_string(r.version) +
                            " is partially applied; the database needs repair");
    }
  }
  // Every recorded migration is checked before a pending script runs, so an unknown or altered one
  // stops the open first.
  std::set<int64_t> applied;
  for (const auto& r : recorded) {
    const Migration* known = nullptr;
    for (const auto& m : migrations_) {
      if (m.version == r.version) known = &m;
    }
    if (!known) {
      throw Error::database("Migration " + std::to_string(r.version) +
                            " was applied but is not known to this version of Velnor");
    }
    if (migrationChecksum(known->sql) != r.checksum) {
      throw Error::database("Migration " + std::to_string(r.version) +
                            " was applied but has been modified since");
    }
    applied.insert(r.version);
  }

  std::vector<const Migration*> pending;
  for (const auto& m : migrations_) {
    // Gaps are filled too: with 1 and 3 recorded and 1 to 3 known, 2 is run.
    if (!applied.count(m.version)) pending.push_back(&m);
  }
  std::sort(pending.begin(), pending.end(),
            [](const Migration* a, const Migration* b) { return a->version < b->version; });
  for (const Migration* m : pending) {
    // The script and its ledger row commit together, so a failure leaves neither. Each migration
    // has its own transaction: if 3 fails after 2, 2 stays recorded and the next open resumes at
    // 3. A script must not contain its own BEGIN or COMMIT.
    transaction([&] {
      auto started = std::chrono::steady_clock::now();
      execScript(m->sql.c_str());
      auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
      auto checksum = migrationChecksum(m->sql);
      auto q = query(
          "INSERT INTO schema_migrations (version, description, installed_on, success, checksum,"
          " execution_time) VALUES (?1, ?2, ?3, 1, ?4, ?5)");
      q.bind(1, m->version).bind(2, m->description).bind(3, formatIso(clock_.now()));
      q.bindBlob(4, checksum).bind(5, static_cast<int64_t>(micros));
      q.run();
    });
  }
}

Query Database::query(std::string_view sql) {
  open();
  auto it = cache_.find(std::string(sql));
  // A busy statement is still being stepped by a caller; handing it out again would disturb that
  // caller's rows and bindings.
  if (it != cache_.end() && !*it->second.busy) {
    return Query(db_, it->second.stmt, false, it->second.busy.get());
  }
  // Field-map updates make one statement text per combination of keys; past a bound, new
  // texts are prepared for the call only, so the cache cannot grow without end.
  bool cache = it == cache_.end() && cache_.size() < kMaxCachedStatements;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                         cache ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr) != SQLITE_OK) {
    throw Error::database(sqlite3_errmsg(db_));
  }
  if (!cache) {
    // Either the cached copy is in use further up the stack or the cache is full; this one
    // lives only for the call.
    return Query(db_, stmt, true, nullptr);
  }
  auto [slot, _] = cache_.emplace(std::string(sql), Cached{stmt, std::make_unique<bool>(false)});
  return Query(db_, slot->second.stmt, false, slot->second.busy.get());
}

int64_t Database::execute(std::string_view sql, const std::vector<SqlValue>& values) {
  auto q = query(sql);
  q.bindAll(values);
  return q.run();
}

void Database::begin() {
  open();
  if (depth_ == 0) {
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not at
    // the first write inside the transaction.
    execScript("BEGIN IMMEDIATE");
  } else {
    // The name comes from the depth before it is raised: at depth 1 this opens velnor_sp1, which
    // commit() and rollback() find again as depth 2 less one.
    execScript(("SAVEPOINT velnor_sp" + std::to_string(depth_)).c_str());
  }
  // Raised after the statement succeeded; transaction() calls begin() outside its try block, so a
  // failed begin is not rolled back.
  ++depth_;
}

void Database::commit() {
  // The level stays open until its COMMIT or RELEASE succeeds, so a failure here is undone by
  // the caller's rollback of the same level.
  int level = depth_ - 1;
  execScript(level == 0 ? "COMMIT" : ("RELEASE velnor_sp" + std::to_string(level)).c_str());
  depth_ = level;
}

void Database::rollback() {
  if (depth_ == 0 || !db_) return;
  --depth_;
  char* err = nullptr;
  if (depth_ == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
  } else {
    std::string sp = "velnor_sp" + std::to_string(depth_);
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack, so RELEASE must follow.
    // Errors are dropped here so that the exception which caused the rollback reaches the caller.
    sqlite3_exec(db_, ("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str(), nullptr, nullptr, &err);
  }
  sqlite3_free(err);
}

}  // namespace velnor
