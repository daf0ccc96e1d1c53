/*
 * Runs posted tasks one by one on its own thread, using the event queue of an object living there
 * as the task queue.
 */
#include "host/bridge/core_worker.h"

#include <QMetaObject>
#include <cstdio>

#include "core/base/task_guard.h"

namespace velnor::host {

CoreWorker::CoreWorker(std::string name) : name_(std::move(name)), context_(new QObject) {
  thread_.setObjectName(QString::fromStdString(name_));
  context_->moveToThread(&thread_);
  // The object belongs to the worker's thread, so it is deleted there as the thread finishes.
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

CoreWorker::~CoreWorker() {
  stop();
}

void CoreWorker::stop() {
  // Lets the destructor follow an explicit stop(), when the context object is already gone.
  if (!thread_.isRunning()) return;
  // quit() is queued behind every task already posted, so nothing the page asked for is dropped.
  QMetaObject::invokeMethod(
      context_, [this] { thread_.quit(); }, Qt::QueuedConnection);
  thread_.wait();
}

void CoreWorker::post(std::function<void()> task, std::string what) {
  QMetaObject::invokeMethod(
      context_,
      [this, task = std::move(task), what = std::move(what)] {
        runGuarded(name_, what, task, [](const std::string& line) {
          std::fprintf(stderr, "%s\n", line.c_str());
          std::fflush(stderr);
        });
      },
      Qt::QueuedConnection);
}

}  // namespace velnor::host
