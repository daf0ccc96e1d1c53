/*
 * Times one request on its worker thread and builds its log line: requestBegan starts the clock,
 * the handler adds the route and the account, and requestLogLine reads the thread's state and
 * clears it.
 */
#include "server/request_log.h"

#include <chrono>
#include <cstdio>

namespace velnor::server {
namespace {

struct RequestState {
  std::chrono::steady_clock::time_point began{};
  bool started = false;
  bool routed = false;
  std::string account;
};
thread_local RequestState current;

}  // namespace

void requestBegan() {
  current.began = std::chrono::steady_clock::now();
  current.started = true;
  current.routed = false;
  current.account.clear();
}

void requestRouted() {
  current.routed = true;
}

void noteRequestAccount(const std::string& accountId) {
  current.account = accountId;
}

std::string requestLogLine(const std::string& method, const std::string& path, int status) {
  double ms = 0;
  // Without a requestBegan there is no start time, so the line says 0.0ms instead of a time
  // counted from the clock's epoch.
  if (current.started)
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - current.began)
             .count();
  char took[32];
  std::snprintf(took, sizeof took, "%.1fms", ms);
  // httplib hands over only the methods it knows; anything else never reaches a log line.
  std::string line = "[http] " + method + " " + (current.routed ? path : "(unrouted)") + " " +
                     std::to_string(status) + " " + took +
                     " account=" + (current.account.empty() ? "-" : current.account);
  current = RequestState{};
  return line;
}

}  // namespace velnor::server
