#include "host/app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QWebEngineView>

namespace velnor::host {

// How long a close waits for a sign of life from the page before it goes anyway: a page that
// hangs must not keep the window open forever. The page signals every second while it works.
constexpr int kCloseDeadlineMs = 3000;
// The longest an unattended close (SIGTERM) waits for the page, answering or not. The page stops
// retrying a failing save well before (it then writes the recovery file).
constexpr int kUnattendedCloseLimitMs = 30000;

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
  connect(&closeDeadline_, &QTimer::timeout, this, &MainWindow::deadlinePassed);
  unattendedLimit_.setSingleShot(true);
  unattendedLimit_.setInterval(kUnattendedCloseLimitMs);
  connect(&unattendedLimit_, &QTimer::timeout, this, &MainWindow::closeApproved);
}

void MainWindow::closeApproved() {
  if (mayClose_) return;
  mayClose_ = true;
  closeDeadline_.stop();
  unattendedLimit_.stop();
  close();
}

void MainWindow::closePending() {
  if (closing_ && !mayClose_) closeDeadline_.start();
}

void MainWindow::closeCancelled() {
  if (!closing_ || mayClose_ || unattended_) return;
  closing_ = false;
  closeDeadline_.stop();
}

void MainWindow::terminate() {
  if (mayClose_) return;
  if (!unattended_) {
    unattended_ = true;
    unattendedLimit_.start();
  }
  if (!closing_) {
    close();
    return;
  }
  // A close is already under way, perhaps waiting for the writer's answer: nobody will answer.
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  closeDeadline_.start();
  emit closeRequested(true);
}

void MainWindow::deadlinePassed() {
  // A question of the host's own is open: the writer is being asked, the page is not stuck.
  if (QApplication::activeModalWidget()) {
    closeDeadline_.start();
    return;
  }
  closeApproved();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (mayClose_) {
    event->accept();
    return;
  }
  event->ignore();
  if (!closing_) {
    closing_ = true;
    closeDeadline_.start();
    emit closeRequested(unattended_);
  }
}

}  // namespace velnor::host
