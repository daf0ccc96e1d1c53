#pragma once
// The one window, "main": the web view holding the page, and the close handshake that lets the
// page save before the window goes.
//
// A close (the close button, a restart, SIGTERM) asks the page first and waits for its answer.
// The deadline only catches a page that stops answering: every sign of life from the page
// (`closePending`, sent while it saves or waits for the writer's answer) starts it again, and a
// question shown by the host holds it. A close after SIGTERM has nobody to ask: the page is told
// so, and a fixed limit ends the wait whatever the page does.
#include <QMainWindow>
#include <QTimer>

class QWebEngineView;

namespace velnor::host {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  QWebEngineView* view() const { return view_; }

  // The page has saved and closed its writing session; the window may close now.
  void closeApproved();
  // The page is still working on the close (a save running, a question waiting).
  void closePending();
  // The writer chose to keep the window after a failed save; a later close asks again.
  void closeCancelled();
  // The session ends the program (SIGTERM): close as the close button does, unattended.
  void terminate();

 signals:
  // Asks the page to save before closing; the page answers with closeApproved() or
  // closeCancelled(). `unattended`: nobody is there to answer a question.
  void closeRequested(bool unattended);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void deadlinePassed();

  QWebEngineView* view_;
  QTimer closeDeadline_;
  QTimer unattendedLimit_;
  bool mayClose_ = false;
  bool closing_ = false;
  bool unattended_ = false;
};

}  // namespace velnor::host
