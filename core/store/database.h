#pragma once
// The one connection to "velnor.db". It opens lazily: the first statement (or `open()`)
// creates the folder and the file when missing, turns on foreign keys and the write-ahead
// journal, and brings the schema up to date through the migration ledger. A failed open
// leaves the connection closed, so the next call tries again.
//
// Every value reaches SQLite as a bound parameter; statement texts are program constants.
// Failures throw Error::database with SQLite's own message.
//
// Not thread-safe: one thread at a time (the host's core worker). Statements are prepared
// once and cached for the connection's lifetime.
#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/base/json.h"
#include "core/base/sql_value.h"
#include "core/store/migrations.h"

namespace velnor {

class Clock;

// A prepared statement in use. Created by Database::query; resets itself when it goes out of
// scope so the cached statement can be reused. Columns are read by index from 0.
class Query {
 public:
  Query(Query&& other) noexcept;
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  // Binds parameter `index` (1-based, as ?1, ?2…).
  Query& bind(int index, const SqlValue& value);
  Query& bind(int index, std::nullptr_t) { return bindNull(index); }
  template <std::integral T>
  Query& bind(int index, T value) {
    return bindInt(index, static_cast<int64_t>(value));
  }
  Query& bind(int index, double value) { return bindDouble(index, value); }
  Query& bind(int index, std::string_view value) { return bindText(index, value); }
  Query& bind(int index, const std::string& value) { return bindText(index, value); }
  Query& bind(int index, const char* value) { return bindText(index, value); }
  Query& bind(int index, const std::optional<std::string>& value) {
    return value ? bindText(index, *value) : bindNull(index);
  }
  Query& bind(int index, const std::optional<int64_t>& value) {
    return value ? bindInt(index, *value) : bindNull(index);
  }
  Query& bindBlob(int index, const std::vector<uint8_t>& bytes);
  Query& bindAll(const std::vector<SqlValue>& values);  // ?1…?N in order

  // Advances to the next row; false when done. Throws on failure.
  bool step();
  // Runs to completion (for statements without rows); returns the rows changed.
  int64_t run();

  bool isNull(int col) const;
  int64_t getInt(int col) const;
  double getDouble(int col) const;
  std::string getText(int col) const;
  // The same text without a copy; valid until the next step.
  std::string_view getTextView(int col) const;
  std::optional<std::string> getOptText(int col) const;
  std::optional<int64_t> getOptInt(int col) const;
  std::vector<uint8_t> getBlob(int col) const;
  int columnType(int col) const;  // SQLITE_INTEGER, SQLITE_TEXT…

 private:
  friend class Database;
  Query(sqlite3* db, sqlite3_stmt* stmt, bool owned, bool* busyFlag);
  [[noreturn]] void fail() const;
  Query& bindNull(int index);
  Query& bindInt(int index, int64_t value);
  Query& bindDouble(int index, double value);
  Query& bindText(int index, std::string_view value);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool owned_ = false;
  bool* busy_ = nullptr;
};

class Database {
 public:
  // `file` is the database file ("…/velnor.db"); nothing is touched until the first use.
  // `clock` stamps the ledger's installed_on; it must outlive the database.
  Database(std::filesystem::path file, Clock& clock,
           std::vector<Migration> migrations = standardMigrations());
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens and migrates when not open yet; otherwise does nothing. Throws on failure and stays
  // closed.
  void open();
  bool isOpen() const { return db_ != nullptr; }
  const std::filesystem::path& file() const { return file_; }

  // A statement ready to bind and step. Opens the database when needed.
  Query query(std::string_view sql);
  // One statement with values bound as ?1…?N; returns the rows changed.
  int64_t execute(std::string_view sql, const std::vector<SqlValue>& values = {});

  // Runs `fn` inside one transaction: committed when `fn` returns, rolled back when it throws
  // (the exception passes on). Nested calls become savepoints, so an operation that is itself
  // transactional can run inside a larger one (a restore, a benchmark setup).
  template <class F>
  auto transaction(F&& fn) -> decltype(fn()) {
    begin();
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        commit();
      } else {
        auto result = fn();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }
  bool inTransaction() const { return depth_ > 0; }

  // Closes the connection (tests reopen files this way). Safe when already closed.
  void close();

 private:
  void begin();
  void commit();
  void rollback();
  void execScript(const char* sql);
  void migrate();

  std::filesystem::path file_;
  Clock& clock_;
  std::vector<Migration> migrations_;
  sqlite3* db_ = nullptr;
  struct Cached {
    sqlite3_stmt* stmt;
    std::unique_ptr<bool> busy;
  };
  std::unordered_map<std::string, Cached> cache_;
  int depth_ = 0;
};

}  // namespace velnor
