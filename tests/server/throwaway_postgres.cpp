/*
 * Runs a private PostgreSQL cluster by shelling out to `initdb`, `pg_ctl` and, as root, `runuser`,
 * and hands out connection strings for it. The constructor finds the binaries, makes the folder,
 * picks the port and initialises the data before it calls `start()`, which builds its command from
 * those members. `started_` tells the destructor whether a server needs stopping before the folder
 * goes. `freshSchema()` connects through `url()` and returns a URL bound to the new schema, so
 * callers can share one cluster.
 */
#include "throwaway_postgres.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace velnor::server::testing {
int freeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; `getsockname` below reads the choice back into `a`.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    throw std::runtime_error("no free port for PostgreSQL");
  }
  close(s);
  return ntohs(a.sin_port);
}

namespace {

std::string newestBinDir() {
  std::string best;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    auto bin = e.path() / "bin";
    if (std::filesystem::exists(bin / "initdb") && bin.string() > best) best = bin.string();
  }
  if (best.empty())
    throw std::runtime_error("PostgreSQL is not installed (Debian package postgresql)");
  return best;
}

}  // namespace

ThrowawayPostgres::ThrowawayPostgres() {
  bin_ = newestBinDir();
  // `mkdtemp` replaces the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char tmpl[] = "/tmp/velnor-pg-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a folder for PostgreSQL");
  dir_ = tmpl;
  asPostgres_ = geteuid() == 0;
  std::string run;
  if (asPostgres_) {
    // PostgreSQL refuses to run as root; the folder must belong to its own user.
    passwd* pw = getpwnam("postgres");
    if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
      throw std::runtime_error("cannot hand " + dir_ + " to the postgres user");
    run = "runuser -u postgres -- ";
  }
  port_ = freeLoopbackPort();
  std::string log = dir_ + "/log";
  // `-A trust` lets the `velnor` role log in without a password, which is why `url()` carries
  // none.
  std::string init =
      run + bin_ + "/initdb -D " + dir_ + "/data -A trust -U velnor --no-sync >" + log + " 2>&1";
  if (std::system(init.c_str()) != 0) throw std::runtime_error("initdb failed; see " + log);
  start();
}

void ThrowawayPostgres::start() {
  std::string run = asPostgres_ ? "runuser -u postgres -- " : "";
  // The server's own log is written by its own user, so it gets a file of its own.
  std::string start = run + bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ +
                      "/server.log -o \"-p " + std::to_string(port_) + " -k " + dir_ +
                      " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200\" -w "
                      "start >>" +
                      dir_ + "/log 2>&1";
  // `-w` makes `pg_ctl` wait until the server is up, so after a zero status `url()` can be used at
  // once.
  if (std::system(start.c_str()) != 0)
    throw std::runtime_error("PostgreSQL did not start; see " + dir_ + "/server.log");
  started_ = true;
}

void ThrowawayPostgres::stop() {
  std::string run = asPostgres_ ? "runuser -u postgres -- " : "";
  std::string stop = run + bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1";
  if (std::system(stop.c_str()) != 0) throw std::runtime_error("PostgreSQL did not stop");
  started_ = false;
}

ThrowawayPostgres::~ThrowawayPostgres() {
  std::string run = asPostgres_ ? "runuser -u postgres -- " : "";
  // A destructor must not throw, so unlike `stop()` this ignores the result and goes on to remove
  // the folder.
  if (started_) {
    std::string stop = run + bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1";
    (void)std::system(stop.c_str());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ThrowawayPostgres::url(const std::string& schema) const {
  std::string u = "postgresql://velnor@127.0.0.1:" + std::to_string(port_) + "/postgres";
  // `%3D` is an encoded `=`: schema `t1` gives the option `-csearch_path=t1`, which the server
  // applies when the session opens.
  if (!schema.empty()) u += "?options=-csearch_path%3D" + schema;
  return u;
}

std::string ThrowawayPostgres::freshSchema(const std::string& schema) const {
  PGconn* c = PQconnectdb(url().c_str());
  // A failure is kept here and thrown after `PQfinish`, so the connection is closed on both paths.
  std::string error;
  if (PQstatus(c) != CONNECTION_OK) {
    error = PQerrorMessage(c);
  } else {
    PGresult* r = PQexec(
        c, ("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema).c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(c);
  if (!error.empty()) throw std::runtime_error(error);
  return url(schema);
}

}  // namespace velnor::server::testing
