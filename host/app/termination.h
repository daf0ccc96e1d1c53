#pragma once
// SIGTERM, as a desktop session sends at logout, turned into a Qt signal on the window's thread
// (a signal handler may only write to a pipe).
#include <QObject>

class QSocketNotifier;

namespace velnor::host {

class TerminationSignal : public QObject {
  Q_OBJECT
 public:
  // Installs the handler; one instance per process.
  explicit TerminationSignal(QObject* parent = nullptr);
  ~TerminationSignal() override;

 signals:
  void terminated();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace velnor::host
