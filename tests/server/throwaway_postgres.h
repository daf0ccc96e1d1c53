#pragma once
// A throwaway PostgreSQL cluster on 127.0.0.1 for tests and benchmarks: initdb into a fresh
// folder, start, and stop and remove it on destruction. As root the cluster runs as `postgres`.
#include <string>

namespace velnor::server::testing {

// A port on 127.0.0.1 that nothing listens on right now.
int freeLoopbackPort();

class ThrowawayPostgres {
 public:
  // Throws std::runtime_error when the cluster cannot be created or started.
  ThrowawayPostgres();
  ~ThrowawayPostgres();
  ThrowawayPostgres(const ThrowawayPostgres&) = delete;
  ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

  // Connection string of database `postgres`, with `search_path` set to `schema` when given.
  std::string url(const std::string& schema = "") const;
  // Stops the cluster (fast: open connections are ended) and starts it again on the same port
  // and data. Throw std::runtime_error when pg_ctl fails.
  void stop();
  void start();
  // Creates `schema` and returns the connection string that uses it.
  std::string freshSchema(const std::string& schema) const;

 private:
  std::string dir_;
  std::string bin_;
  int port_ = 0;
  bool asPostgres_ = false;
  bool started_ = false;
};

}  // namespace velnor::server::testing
