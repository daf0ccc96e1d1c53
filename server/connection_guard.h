#pragma once
// Bounds on the service's connections. httplib gives a connection one worker thread for as long
// as it stays open and times out single reads only, so clients sending their request head a
// byte a second, or hundreds of connections that send nothing, would hold every worker. The
// guard is the server's task queue: it knows each connection's socket, the phase it is in
// (queued, waiting for a request head, sending its body, being answered) and that phase's
// deadline, and shuts down the socket of a connection past it, which ends its worker's read.
// While connections queue for a worker, those that have sent nothing for a moment, answered ones
// still sending an unread body, and transfers slower than the least rate lose their workers.
//
// The queue is made by the server (new_task_queue) on the thread that listens; enqueue is
// called there. The phase calls are made by a handler on the worker serving the connection,
// and do nothing on any other thread.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/service.h"

namespace velnor::server {

class ConnectionGuard : public httplib::TaskQueue {
 public:
  ConnectionGuard(size_t threads, const ConnectionLimits& limits, LogFn log);
  ~ConnectionGuard() override;
  void enqueue(std::function<void()> fn) override;
  // Serves what is queued, then stops the workers and the watch.
  void shutdown() override;

  // The request head is read; its body (of `contentLength` bytes, 0 when unknown) comes next.
  static void headRead(size_t contentLength);
  // `bytes` of the body (or of the reply being written) moved.
  static void progress(size_t bytes);
  // The body is read; the handler works (no deadline while it does).
  static void answering();
  // The reply of `bytes` is being written: bounded like a body.
  static void writing(size_t bytes);
  // The reply is written; the connection waits for its next request.
  static void replied();
  // The reply is written but the request's body was never read: the service stops sending,
  // reads and drops what the client still sends (so the client, still writing, gets to read
  // the reply instead of a reset), and the connection ends. Bounded like a body.
  static void closeAfterUnreadBody();

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection;
  struct Job {
    std::shared_ptr<Connection> connection;
    std::function<void()> fn;
  };

  void work();
  void watch();
  // Under the lock: shuts down connections past their deadline and, while others queue, those
  // that have waited a moment without sending anything. Returns when to look again.
  Clock::time_point shedLocked(Clock::time_point now);
  // Shuts down the connection that has waited longest for its request; false when none waits.
  bool shedOldestWaitingLocked();

  ConnectionLimits limits_;
  LogFn log_;
  std::mutex m_;
  std::condition_variable work_;
  std::condition_variable watch_;
  std::list<Job> queue_;
  std::list<std::shared_ptr<Connection>> open_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread watcher_;
};

}  // namespace velnor::server
