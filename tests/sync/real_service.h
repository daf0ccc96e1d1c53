#pragma once
// The real velnor-sync-server for the sync tests: a process of its own on 127.0.0.1, on a fresh
// SQLite file or a given database, stopped with the test; and the real transport with a hook that
// runs while a push is on its way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/net/http_transport.h"
#include "tests/store/store_fixture.h"

extern char** environ;

namespace velnor::testing {

inline int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The service in a process of its own, on a fresh database, stopped with the test.
class Service {
 public:
  // `dbUrl` as --db takes it; empty for a fresh SQLite file. `extra` joins the command line.
  explicit Service(std::string dbUrl = "", const std::vector<std::string>& extra = {}) {
    port_ = freePort();
    log_ = dir_.path() / "server.log";
    std::vector<std::string> args = {
        VELNOR_SYNC_SERVER,
        "--listen",
        "127.0.0.1:" + std::to_string(port_),
        "--db",
        dbUrl.empty() ? "sqlite:" + (dir_.path() / "sync.db").string() : dbUrl,
        "--dev"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // Ready once it answers.
    auto transport = net::makeCurlTransport();
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      net::HttpRequest r;
      r.url = url() + "/auth/me";
      if (transport->send(r).ok()) break;
      usleep(20'000);
    }
  }
  ~Service() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The code the development mail line wrote for `email`.
  std::string codeFor(const std::string& email) {
    std::regex pattern("verification code for " + email + ": ([0-9]{6})");
    for (int i = 0; i < 500; ++i) {
      std::string text = readFile(log_);
      std::smatch m;
      if (std::regex_search(text, m, pattern)) return m[1];
      usleep(10'000);
    }
    return "";
  }

 private:
  TempDir dir_;
  std::filesystem::path log_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The real transport, with a hook that runs while a push is on its way (a slow push).
class HookedTransport : public net::HttpTransport {
 public:
  net::HttpResult send(const net::HttpRequest& r) override {
    if (onPush && r.url.find("/sync/push") != std::string::npos) {
      auto hook = std::move(onPush);
      onPush = nullptr;
      hook();
    }
    return inner->send(r);
  }
  std::shared_ptr<net::HttpTransport> inner = net::makeCurlTransport();
  std::function<void()> onPush;
};

}  // namespace velnor::testing
