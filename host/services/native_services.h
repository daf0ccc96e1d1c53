/*
 * Declares the Qt-backed versions of the dialog and address-opening interfaces, for use on the
 * window's thread; the dialogs share one parent widget, which they do not own.
 */
#pragma once
// The real dialogs and system handler, drawn by Qt.
#include <QPointer>
#include <QWidget>

#include "host/services/dialogs.h"

namespace velnor::host {

class NativeDialogs : public DialogService {
 public:
  explicit NativeDialogs(QWidget* parent) : parent_(parent) {}
  void alert(const std::string& text) override;
  bool confirm(const std::string& text) override;
  std::optional<std::string> prompt(const std::string& text, const std::string& initial) override;
  std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                      const std::string& folder) override;
  std::optional<std::string> saveFile(const std::string& suggestedName,
                                      const std::vector<FileFilter>& filters) override;

 private:
  // Turns null by itself when the widget is destroyed, so a later dialog opens without a parent
  // rather than with a dangling pointer.
  QPointer<QWidget> parent_;
};

class NativeUrlOpener : public UrlOpener {
 public:
  void open(const std::string& url) override;
};

}  // namespace velnor::host
