#include "server/connection_guard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The socket each accept() of this thread returned last. httplib accepts on the listening
// thread and hands the connection to enqueue() right after, without naming its socket; this is
// how the guard learns it.
thread_local int lastAccepted = -1;

// The listening socket whose backlog was raised last on this thread.
thread_local int raisedBacklog = -1;

}  // namespace

// Takes the place of the C library's accept() for the whole program (httplib calls it through
// the dynamic linker): the same call, noting the socket. httplib listens with a backlog of 5, so
// a burst of connections while the listening thread is busy for a moment had its handshakes
// dropped and retried a second later; the first accept on a socket raises it.
extern "C" int accept(int fd, struct sockaddr* address, socklen_t* length) {
  if (fd != raisedBacklog) {
    ::listen(fd, SOMAXCONN);
    raisedBacklog = fd;
  }
  int s = accept4(fd, address, length, 0);
  lastAccepted = s;
  return s;
}

namespace velnor::server {

struct ConnectionGuard::Connection {
  enum class Phase { Queued, Waiting, Body, Answering, Writing, Draining };
  int fd = -1;
  Phase phase = Phase::Queued;
  Clock::time_point since;     // the phase's start
  Clock::time_point deadline;  // max() for none
  std::atomic<Clock::rep> lastProgress{0};
  std::atomic<int64_t> moved{0};  // bytes of the body or reply since the phase began
  bool shed = false;
  // Whom the socket connects to: httplib closes a socket before its worker tells the guard, and
  // the number may already name the next connection by then.
  sockaddr_storage peer{};
  socklen_t peerLength = 0;

  bool stillOurs() const {
    sockaddr_storage now{};
    socklen_t length = sizeof now;
    return fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&now), &length) == 0 &&
           length == peerLength && memcmp(&now, &peer, length) == 0;
  }
  void shutDown() {
    shed = true;
    if (stillOurs()) ::shutdown(fd, SHUT_RDWR);
  }
};

namespace {

thread_local ConnectionGuard* currentGuard = nullptr;
thread_local void* currentConnection = nullptr;

// Bytes that arrived and are not read yet.
int pendingBytes(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace

ConnectionGuard::ConnectionGuard(size_t threads, const ConnectionLimits& limits, LogFn log)
    : limits_(limits), log_(std::move(log)) {
  for (size_t i = 0; i < std::max<size_t>(1, threads); ++i)
    workers_.emplace_back([this] { work(); });
  watcher_ = std::thread([this] { watch(); });
}

ConnectionGuard::~ConnectionGuard() {
  shutdown();
}

void ConnectionGuard::enqueue(std::function<void()> fn) {
  auto c = std::make_shared<Connection>();
  c->fd = lastAccepted;
  lastAccepted = -1;
  c->peerLength = sizeof c->peer;
  if (c->fd < 0 || getpeername(c->fd, reinterpret_cast<sockaddr*>(&c->peer), &c->peerLength) != 0)
    c->fd = -1;  // not watched: its worker's read timeouts still bound it
  c->since = Clock::now();
  c->deadline = Clock::time_point::max();
  {
    std::lock_guard g(m_);
    open_.push_back(c);
    queue_.push_back({c, std::move(fn)});
  }
  work_.notify_one();
  watch_.notify_one();
}

void ConnectionGuard::shutdown() {
  {
    std::lock_guard g(m_);
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
  }
  work_.notify_all();
  watch_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
  if (watcher_.joinable()) watcher_.join();
}

void ConnectionGuard::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_);
      work_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      auto& c = *job.connection;
      c.phase = Connection::Phase::Waiting;
      c.since = Clock::now();
      c.deadline = c.since + std::chrono::seconds(limits_.headerSeconds);
    }
    watch_.notify_one();
    currentGuard = this;
    currentConnection = job.connection.get();
    job.fn();  // serves the connection until it closes
    currentGuard = nullptr;
    currentConnection = nullptr;
    std::lock_guard g(m_);
    open_.remove(job.connection);
  }
}

void ConnectionGuard::watch() {
  std::unique_lock lock(m_);
  while (!stopping_ || !open_.empty()) {
    Clock::time_point next = shedLocked(Clock::now());
    if (stopping_) next = std::min(next, Clock::now() + std::chrono::milliseconds(50));
    watch_.wait_until(lock, next);
  }
}

ConnectionGuard::Clock::time_point ConnectionGuard::shedLocked(Clock::time_point now) {
  using namespace std::chrono;
  const auto quiet =
      milliseconds(200);  // how long a connection may send nothing while others queue
  bool crowded = !queue_.empty();
  Clock::time_point next = now + seconds(60);
  size_t live = 0;
  for (auto& cp : open_) live += !cp->shed;
  while (live-- > limits_.maxConnections && shedOldestWaitingLocked()) {
  }
  auto shed = [&](Connection& c, const char* why) {
    if (c.shed || c.fd < 0) return;
    c.shutDown();
    if (log_) log_(std::string("[http] closed a connection: ") + why);
  };
  for (auto& cp : open_) {
    Connection& c = *cp;
    if (c.shed) continue;
    Clock::time_point deadline = c.deadline;
    if (c.phase == Connection::Phase::Body || c.phase == Connection::Phase::Writing) {
      auto idle = Clock::time_point(Clock::duration(c.lastProgress.load())) +
                  seconds(limits_.bodyIdleSeconds);
      deadline = std::min(deadline, idle);
    }
    if (deadline <= now) {
      shed(c, c.phase == Connection::Phase::Waiting ? "no whole request head in time"
                                                    : "the transfer was too slow");
      continue;
    }
    bool idle = c.phase == Connection::Phase::Queued || c.phase == Connection::Phase::Waiting;
    bool moving = c.phase == Connection::Phase::Body || c.phase == Connection::Phase::Writing;
    if (crowded && idle) {
      if (now - c.since >= quiet && pendingBytes(c.fd) == 0) {
        shed(c, "idle while others wait");
        continue;
      }
      deadline = std::min(deadline, c.since + quiet);
    } else if (crowded && c.phase == Connection::Phase::Draining) {
      shed(c, "an answered request while others wait");
      continue;
    } else if (crowded && moving) {
      // While others wait, a transfer slower than the least rate loses its worker, after a
      // second of grace.
      auto elapsed = duration_cast<milliseconds>(now - c.since).count() - 1000;
      if (elapsed > 0 && c.moved.load() < elapsed * limits_.bodyMinBytesPerSecond / 1000) {
        shed(c, "a transfer too slow while others wait");
        continue;
      }
    }
    next = std::min(next, deadline);
  }
  if (crowded) next = std::min(next, now + quiet);  // also looks at the rates again
  return next;
}

bool ConnectionGuard::shedOldestWaitingLocked() {
  Connection* oldest = nullptr;
  for (auto& cp : open_) {
    Connection& c = *cp;
    bool idle = c.phase == Connection::Phase::Queued || c.phase == Connection::Phase::Waiting;
    if (!c.shed && idle && c.fd >= 0 && (!oldest || c.since < oldest->since)) oldest = &c;
  }
  if (!oldest) return false;
  oldest->shutDown();
  if (log_) log_("[http] closed a connection: too many open");
  return true;
}

namespace {

template <class F>
void onCurrent(F&& f) {
  if (currentGuard && currentConnection) f(*currentGuard, currentConnection);
}

}  // namespace

void ConnectionGuard::headRead(size_t contentLength) {
  onCurrent([&](ConnectionGuard& g, void* p) {
    auto& c = *static_cast<Connection*>(p);
    auto now = Clock::now();
    std::lock_guard lock(g.m_);
    c.phase = Connection::Phase::Body;
    c.since = now;
    int64_t rate = std::max<int64_t>(1, g.limits_.bodyMinBytesPerSecond);
    c.deadline = now + std::chrono::seconds(g.limits_.bodySeconds +
                                            static_cast<int64_t>(contentLength) / rate);
    c.lastProgress = now.time_since_epoch().count();
    c.moved = 0;
  });
  if (currentGuard) currentGuard->watch_.notify_one();
}

void ConnectionGuard::progress(size_t bytes) {
  onCurrent([&](ConnectionGuard&, void* p) {
    auto& c = *static_cast<Connection*>(p);
    c.lastProgress = Clock::now().time_since_epoch().count();
    c.moved += static_cast<int64_t>(bytes);
  });
}

void ConnectionGuard::answering() {
  onCurrent([](ConnectionGuard& g, void* p) {
    auto& c = *static_cast<Connection*>(p);
    std::lock_guard lock(g.m_);
    c.phase = Connection::Phase::Answering;
    c.deadline = Clock::time_point::max();
  });
}

void ConnectionGuard::writing(size_t bytes) {
  onCurrent([&](ConnectionGuard& g, void* p) {
    auto& c = *static_cast<Connection*>(p);
    auto now = Clock::now();
    std::lock_guard lock(g.m_);
    c.phase = Connection::Phase::Writing;
    c.since = now;
    c.moved = 0;
    int64_t rate = std::max<int64_t>(1, g.limits_.bodyMinBytesPerSecond);
    c.deadline =
        now + std::chrono::seconds(g.limits_.bodySeconds + static_cast<int64_t>(bytes) / rate);
    c.lastProgress = now.time_since_epoch().count();
  });
  if (currentGuard) currentGuard->watch_.notify_one();
}

void ConnectionGuard::replied() {
  onCurrent([](ConnectionGuard& g, void* p) {
    auto& c = *static_cast<Connection*>(p);
    auto now = Clock::now();
    std::lock_guard lock(g.m_);
    c.phase = Connection::Phase::Waiting;
    c.since = now;
    c.deadline = now + std::chrono::seconds(g.limits_.keepAliveSeconds + g.limits_.headerSeconds);
  });
  if (currentGuard) currentGuard->watch_.notify_one();
}

}  // namespace velnor::server

namespace velnor::server {

void ConnectionGuard::closeAfterUnreadBody() {
  if (!currentGuard || !currentConnection) return;
  auto& c = *static_cast<Connection*>(currentConnection);
  ConnectionGuard& g = *currentGuard;
  {
    std::lock_guard lock(g.m_);
    if (c.shed || c.fd < 0) return;
    // Long enough for a client to finish sending a push at a fair rate and read the reply;
    // not the whole length's allowance, since what arrives now is only thrown away.
    auto now = Clock::now();
    c.phase = Connection::Phase::Draining;
    c.since = now;
    c.lastProgress = now.time_since_epoch().count();
    c.deadline = std::min(c.deadline, now + std::chrono::seconds(g.limits_.bodySeconds));
  }
  g.watch_.notify_one();
  ::shutdown(c.fd, SHUT_WR);
  // Ends at the client's end of the body, or when the guard shuts the socket past its deadline.
  char sink[65536];
  for (;;) {
    pollfd p{c.fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) < 0 && errno != EINTR) break;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
    if (n <= 0) break;
    progress(static_cast<size_t>(n));
  }
  std::lock_guard lock(g.m_);
  c.shed = true;
  ::shutdown(c.fd, SHUT_RDWR);
}

}  // namespace velnor::server
