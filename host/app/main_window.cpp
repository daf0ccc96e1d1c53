#include "host/app/main_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QWebEngineView>

namespace velnor::host {

// How long a close waits for the page to save before it goes anyway; a page that hangs must not
// keep the window open forever.
constexpr int kCloseDeadlineMs = 3000;

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), view_(new QWebEngineView(this)) {
  setObjectName("main");
  setWindowTitle("Velnor");
  QIcon icon;
  for (int size : {32, 128, 256}) icon.addFile(QString(":/icons/velnor-%1.png").arg(size));
  setWindowIcon(icon);
  setCentralWidget(view_);
  resize(1400, 900);
  setMinimumSize(900, 600);
  closeDeadline_.setSingleShot(true);
  closeDeadline_.setInterval(kCloseDeadlineMs);
  connect(&closeDeadline_, &QTimer::timeout, this, &MainWindow::closeApproved);
}

void MainWindow::closeApproved() {
  if (mayClose_) return;
  mayClose_ = true;
  closeDeadline_.stop();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (mayClose_) {
    event->accept();
    return;
  }
  event->ignore();
  if (!closeDeadline_.isActive()) {
    closeDeadline_.start();
    emit closeRequested();
  }
}

}  // namespace velnor::host
