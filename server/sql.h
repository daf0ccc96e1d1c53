#pragma once
// A thin connection to one SQL engine: text SQL with `?` placeholders, typed parameters, rows of
// optional texts. The storage layer writes its queries once against this and keeps the few
// engine-specific statements apart. A connection is used by one thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velnor::server {

enum class Dialect { Sqlite, Postgres };

using SqlParam = std::variant<std::nullptr_t, int64_t, std::string>;
using SqlParams = std::vector<SqlParam>;
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual Dialect dialect() const = 0;
  // False once the link to the engine is lost (a restarted PostgreSQL): the pool then drops the
  // connection instead of handing it out again.
  virtual bool usable() const { return true; }
  // Runs one statement; returns the number of rows it changed. Throws Error::database.
  virtual int64_t exec(const std::string& sql, const SqlParams& params = {}) = 0;
  // Runs a query and hands each row to `onRow` as it arrives, without holding the whole result.
  virtual void each(const std::string& sql, const SqlParams& params,
                    const std::function<void(const SqlRow&)>& onRow) = 0;
  std::vector<SqlRow> query(const std::string& sql, const SqlParams& params = {}) {
    std::vector<SqlRow> rows;
    each(sql, params, [&](const SqlRow& r) { rows.push_back(r); });
    return rows;
  }
  std::optional<SqlRow> one(const std::string& sql, const SqlParams& params = {}) {
    std::optional<SqlRow> row;
    each(sql, params, [&](const SqlRow& r) {
      if (!row) row = r;
    });
    return row;
  }
};

std::unique_ptr<SqlConnection> openSqlite(const std::string& path);
std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo);

}  // namespace velnor::server
