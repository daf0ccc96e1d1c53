#include "host/bridge/core_worker.h"

#include <QMetaObject>

namespace velnor::host {

CoreWorker::CoreWorker() : context_(new QObject) {
  thread_.setObjectName("velnor-core");
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

CoreWorker::~CoreWorker() { stop(); }

void CoreWorker::stop() {
  if (!thread_.isRunning()) return;
  // quit() is queued behind every task already posted, so nothing the page asked for is dropped.
  QMetaObject::invokeMethod(context_, [this] { thread_.quit(); }, Qt::QueuedConnection);
  thread_.wait();
}

void CoreWorker::post(std::function<void()> task) {
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

}  // namespace velnor::host
