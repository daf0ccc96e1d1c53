#pragma once
// A serial worker thread, named for its job ("velnor-core" runs every core operation in the
// order the page asked for them, so the window's thread never waits on database work, exports
// or file I/O; "velnor-sync" talks to the sync service; "velnor-update" to the release server).
// No task can end the process: a task that throws is logged with the worker's and the task's
// names and the next task runs.
#include <QObject>
#include <QThread>
#include <functional>
#include <string>

namespace velnor::host {

class CoreWorker {
 public:
  explicit CoreWorker(std::string name);
  ~CoreWorker();  // finishes queued work, then stops the thread

  // Queues `task`; tasks run one at a time, first in first out. `what` names it in the log
  // should it fail. Callable from any thread.
  void post(std::function<void()> task, std::string what = "a task");

  // Runs every task already queued, then stops the thread. Idempotent; window thread only.
  void stop();

 private:
  std::string name_;
  QThread thread_;
  QObject* context_;  // lives on thread_; queued lambdas run there
};

}  // namespace velnor::host
