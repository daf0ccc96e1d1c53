/*
 * Runs SQL on PostgreSQL through libpq. exec and each both end in run, which has statementName
 * prepare the text on first use, sends the parameters as text and reads results until none is
 * left. exec asks run for the number of changed rows, each for a callback per row. Prepared names
 * belong to the connection, so a repeated statement text is prepared once on it.
 */
#include <libpq-fe.h>

#include <unordered_map>

#include "core/base/error.h"
#include "server/sql.h"

namespace velnor::server {
namespace {

// Turns `?` placeholders into PostgreSQL's numbered ones. Our statements never hold a `?`
// inside a literal.
std::string numbered(const std::string& sql) {
  // For example, "id = ? AND seq > ?" becomes "id = $1 AND seq > $2".
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  for (char c : sql) {
    if (c == '?') {
      out += '$';
      out += std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& conninfo) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // The message belongs to conn_, so it is copied before PQfinish frees it. The destructor
      // does not run when the constructor throws, hence the PQfinish here.
      std::string m = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw Error::database("cannot connect to PostgreSQL: " + m);
    }
    exec("SET client_min_messages TO warning", {});
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }
  bool usable() const override { return PQstatus(conn_) == CONNECTION_OK; }

  int64_t exec(const std::string& sql, const SqlParams& params) override {
    int64_t changed = 0;
    run(sql, params, nullptr, &changed);
    return changed;
  }

  void each(const std::string& sql, const SqlParams& params,
            const std::function<void(const SqlRow&)>& onRow) override {
    run(sql, params, &onRow, nullptr);
  }

 private:
  // Names come from the map's size, which grows after a successful prepare: s0, s1, s2. The
  // returned reference stays valid when the map rehashes.
  const std::string& statementName(const std::string& sql) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    std::string name = "s" + std::to_string(prepared_.size());
    PGresult* r = PQprepare(conn_, name.c_str(), numbered(sql).c_str(), 0, nullptr);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string m = ok ? "" : PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) throw Error::database(m);
    return prepared_.emplace(sql, name).first->second;
  }

  void run(const std::string& sql, const SqlParams& params,
           const std::function<void(const SqlRow&)>* onRow, int64_t* changed) {
    const std::string& name = statementName(sql);
    // values points into texts, so texts gets its full size first and does not grow. A null
    // parameter keeps its nullptr, which libpq sends as SQL NULL.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<int64_t>(&params[i])) {
        texts[i] = std::to_string(*n);
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        texts[i] = *s;
      } else {
        continue;
      }
      values[i] = texts[i].c_str();
      lengths[i] = static_cast<int>(texts[i].size());
    }
    if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(),
                             lengths.data(), nullptr, 0))
      throw Error::database(PQerrorMessage(conn_));
    // Row by row, so a long pull streams instead of piling up in memory.
    if (onRow) PQsetSingleRowMode(conn_);
    std::string error;
    SqlRow row;
    // libpq takes no new command until PQgetResult has returned null, so after an error the loop
    // drains the rest and the throw comes at the end. For the same reason onRow must not run a
    // statement on this connection.
    while (PGresult* r = PQgetResult(conn_)) {
      ExecStatusType status = PQresultStatus(r);
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        int cols = PQnfields(r);
        for (int t = 0; t < PQntuples(r) && onRow && error.empty(); ++t) {
          row.assign(cols, std::nullopt);
          for (int c = 0; c < cols; ++c)
            if (!PQgetisnull(r, t, c))
              row[c] = std::string(PQgetvalue(r, t, c), PQgetlength(r, t, c));
          try {
            (*onRow)(row);
          } catch (const std::exception& e) {
            error = e.what();
          }
        }
      } else if (status == PGRES_COMMAND_OK) {
        if (changed) {
          // PQcmdTuples gives an empty string for commands without a row count, such as BEGIN;
          // that counts as 0.
          const char* n = PQcmdTuples(r);
          *changed = (n && *n) ? std::stoll(n) : 0;
        }
      } else if (error.empty()) {
        error = PQresultErrorMessage(r);
      }
      PQclear(r);
    }
    if (!error.empty()) throw Error::database(error);
  }

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& conninfo) {
  return std::make_unique<PostgresConnection>(conninfo);
}

}  // namespace velnor::server
