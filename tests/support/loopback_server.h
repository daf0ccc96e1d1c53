#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: one request per connection, replies scripted
// by path. Replies can announce a length other than what they send, or stop early.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velnor::testing {

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::optional<std::uint64_t> announcedLength;  // Content-Length; the body's size when unset
  std::string contentType = "application/octet-stream";
  // When set, the body is sent this many bytes at a time with `pause` between pieces.
  std::size_t piece = 0;
  std::chrono::milliseconds pause{0};
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();

  void serve(const std::string& path, ScriptedReply reply);
  std::string url(const std::string& path) const;
  std::vector<std::string> requestedPaths() const;

 private:
  void run();
  void handle(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedReply> replies_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace velnor::testing
