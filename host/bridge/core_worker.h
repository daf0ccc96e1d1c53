#pragma once
// The one thread on which every core operation runs, in the order the page asked for them.
// Database work, exports and file I/O happen here so the window's thread never waits on them.
#include <QObject>
#include <QThread>
#include <functional>

namespace velnor::host {

class CoreWorker {
 public:
  CoreWorker();
  ~CoreWorker();  // finishes queued work, then stops the thread

  // Queues `task`; tasks run one at a time, first in first out. Callable from any thread.
  void post(std::function<void()> task);

  // Runs every task already queued, then stops the thread. Idempotent; window thread only.
  void stop();

 private:
  QThread thread_;
  QObject* context_;  // lives on thread_; queued lambdas run there
};

}  // namespace velnor::host
