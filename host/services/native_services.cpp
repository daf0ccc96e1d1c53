/*
 * Shows modal Qt dialogs over one parent window and passes addresses to the desktop's default
 * handler. Each dialog call converts its texts to QString, blocks in a nested event loop until the
 * user answers, and converts any answer back. A cancelled text or file dialog comes back as
 * nullopt, so callers can tell it from an answer.
 */
#include "host/services/native_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace velnor::host {
namespace {

QString filterText(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const auto& f : filters) {
    QStringList patterns;
    for (const auto& ext : f.extensions) patterns << "*." + QString::fromStdString(ext);
    parts << QString::fromStdString(f.name) + " (" + patterns.join(' ') + ")";
  }
  return parts.join(";;");
}

}  // namespace

void NativeDialogs::alert(const std::string& text) {
  QMessageBox::information(parent_, "Velnor", QString::fromStdString(text), QMessageBox::Ok);
}

bool NativeDialogs::confirm(const std::string& text) {
  // Cancel is the default button, so pressing Enter straight away declines; closing the box also
  // counts as Cancel.
  return QMessageBox::question(parent_, "Velnor", QString::fromStdString(text),
                               QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<std::string> NativeDialogs::prompt(const std::string& text,
                                                 const std::string& initial) {
  bool ok = false;
  QString answer = QInputDialog::getText(parent_, "Velnor", QString::fromStdString(text),
                                         QLineEdit::Normal, QString::fromStdString(initial), &ok);
  // The flag decides, not the text: OK on an empty line returns an empty string, not nullopt.
  if (!ok) return std::nullopt;
  return answer.toStdString();
}

std::optional<std::string> NativeDialogs::openFile(const std::vector<FileFilter>& filters,
                                                   const std::string& folder) {
  QString path = QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(folder),
                                              filterText(filters));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> NativeDialogs::saveFile(const std::string& suggestedName,
                                                   const std::vector<FileFilter>& filters) {
  QString path = QFileDialog::getSaveFileName(
      parent_, QString(), QString::fromStdString(suggestedName), filterText(filters));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

void NativeUrlOpener::open(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace velnor::host
