#pragma once
// The one window, "main": the web view holding the page, and the close handshake that lets the
// page save before the window goes.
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

 signals:
  // Asks the page to save before closing; the page answers with closeApproved().
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* view_;
  QTimer closeDeadline_;
  bool mayClose_ = false;
};

}  // namespace velnor::host
