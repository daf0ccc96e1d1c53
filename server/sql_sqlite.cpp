/*
 * Runs the storage layer's statements on a SQLite file inside the process. Both exec and each go
 * through run, which takes the compiled statement from a cache, binds the parameters, steps to the
 * end and resets the statement for its next use. Integer columns come back as text, so callers
 * read the same row form as from PostgreSQL. The handle is opened without SQLite's own locking, so
 * one thread at a time may use a connection.
 */
#include <sqlite3.h>

#include <unordered_map>

#include "core/base/error.h"
#include "server/sql.h"

namespace velnor::server {
namespace {

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string m = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw Error::database("cannot open " + path + ": " + m);
    }
    // Several connections share the file; writers wait for each other instead of failing.
    sqlite3_busy_timeout(db_, 30000);
    exec("PRAGMA journal_mode=WAL", {});
    exec("PRAGMA synchronous=NORMAL", {});
  }
  // Statements are finalized first, because sqlite3_close refuses to close a connection that still
  // has some.
  ~SqliteConnection() override {
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  Dialect dialect() const override { return Dialect::Sqlite; }

  int64_t exec(const std::string& sql, const SqlParams& params) override {
    run(sql, params, nullptr);
    return sqlite3_changes64(db_);
  }

  void each(const std::string& sql, const SqlParams& params,
            const std::function<void(const SqlRow&)>& onRow) override {
    run(sql, params, &onRow);
  }

 private:
  sqlite3_stmt* prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw Error::database(sqlite3_errmsg(db_));
    cache_.emplace(sql, st);
    return st;
  }

  void run(const std::string& sql, const SqlParams& params,
           const std::function<void(const SqlRow&)>* onRow) {
    sqlite3_stmt* st = prepare(sql);
    // Resets on every way out, including a throwing callback; a statement left in mid-run would
    // keep its read transaction open and could not be bound again.
    struct Reset {
      sqlite3_stmt* st;
      ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      }
    } reset{st};
    for (size_t i = 0; i < params.size(); ++i) {
      int idx = static_cast<int>(i) + 1;
      const SqlParam& p = params[i];
      if (std::holds_alternative<std::nullptr_t>(p)) {
        sqlite3_bind_null(st, idx);
      } else if (auto* n = std::get_if<int64_t>(&p)) {
        sqlite3_bind_int64(st, idx, *n);
      } else {
        const auto& s = std::get<std::string>(p);
        // SQLITE_STATIC makes no copy: the caller's params outlive this call, and Reset drops the
        // bindings before it returns.
        sqlite3_bind_text64(st, idx, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    SqlRow row;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw Error::database(sqlite3_errmsg(db_));
      if (!onRow) continue;
      int n = sqlite3_column_count(st);
      row.assign(n, std::nullopt);
      for (int c = 0; c < n; ++c) {
        // The type is asked for before the text, since conversion can change it, and the byte
        // count after, so that it measures the converted text: integer 42 gives "42", 2 bytes.
        if (sqlite3_column_type(st, c) == SQLITE_NULL) continue;
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        row[c] = std::string(text, sqlite3_column_bytes(st, c));
      }
      (*onRow)(row);
    }
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace velnor::server
