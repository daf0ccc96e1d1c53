#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace velnor::testing {

LoopbackServer::LoopbackServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname then reads back which it was, for url() to
  // use.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("the loopback server could not listen");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  // Set before the join so that both loops can end; the descriptor is closed only once the thread
  // has stopped using it.
  stopping_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  ::close(listenFd_);
}

void LoopbackServer::serve(const std::string& path, ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::requestedPaths() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void LoopbackServer::run() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // Waking every 100 ms lets the loop notice stopping_ even when no client connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handle(fd);
    ::close(fd);
  }
}

void LoopbackServer::handle(int fd) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /a HTTP/1.1" gives "/a"; a query string stays part of the path and so of the lookup.
  auto firstSpace = request.find(' ');
  auto secondSpace = request.find(' ', firstSpace + 1);
  std::string path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  ScriptedReply reply;
  {
    // The reply is copied out and the lock released before sending, so a slow reply doesn't hold
    // up serve().
    std::lock_guard lock(mutex_);
    requested_.push_back(path);
    auto it = replies_.find(path);
    if (it == replies_.end())
      reply = {404, "not found", std::nullopt, "text/plain"};
    else
      reply = it->second;
  }
  // An announced length that differs from the body's lets a test play a transfer cut short.
  std::uint64_t announced = reply.announcedLength.value_or(reply.body.size());
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                     " Scripted\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + std::to_string(announced) +
                     "\r\nConnection: close\r\n\r\n";
  std::string out = head + reply.body;
  size_t sent = 0;
  while (sent < out.size()) {
    size_t want = out.size() - sent;
    // The head goes out without pauses, then the body in pieces: 10 bytes with a piece of 4 go as
    // 4, 4 and 2.
    if (reply.piece && sent < head.size()) {
      want = head.size() - sent;
    } else if (reply.piece) {
      if (stopping_) return;
      want = std::min(want, reply.piece);
      std::this_thread::sleep_for(reply.pause);
    }
    // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = ::send(fd, out.data() + sent, want, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // Let the client read everything before the socket closes.
  while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}

}  // namespace velnor::testing
