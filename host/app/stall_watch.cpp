#include "host/app/stall_watch.h"

#include <algorithm>
#include <cstdio>

namespace velnor::host {
namespace {
constexpr int kTickMs = 4;
constexpr qint64 kReportNs = 500'000'000;
}  // namespace

StallWatch::StallWatch(QObject* parent) : QObject(parent) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &StallWatch::tick);
  sinceTick_.start();
  sinceReport_.start();
  timer_.start();
}

void StallWatch::tick() {
  // The time past the tick's due moment is time the thread was busy elsewhere.
  qint64 late = sinceTick_.nsecsElapsed() - qint64{kTickMs} * 1'000'000;
  sinceTick_.restart();
  longestNs_ = std::max(longestNs_, late);
  if (sinceReport_.nsecsElapsed() < kReportNs) return;
  std::fprintf(stderr, "[window] longest stall %.1f ms\n", static_cast<double>(longestNs_) / 1e6);
  longestNs_ = 0;
  sinceReport_.restart();
}

}  // namespace velnor::host
