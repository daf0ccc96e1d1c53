#pragma once
// For benchmarks and diagnosis: how long the window's thread went without serving its event loop.
// A precise timer ticks every few milliseconds on that thread; a tick that comes late tells how
// long the thread was held (by a handler, a paint, a message passed to the page). Every half
// second the longest hold of that half second is logged as "[window] longest stall N ms".
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace velnor::host {

class StallWatch : public QObject {
  Q_OBJECT
 public:
  explicit StallWatch(QObject* parent = nullptr);

 private:
  void tick();

  QTimer timer_;
  QElapsedTimer sinceTick_;
  QElapsedTimer sinceReport_;
  qint64 longestNs_ = 0;
};

}  // namespace velnor::host
