#pragma once
// The page's web view settings: it never navigates away from the compiled-in page, and a link
// that asks for a new window is handed to the system's handler when its address allows it.
#include <QWebEnginePage>
#include <functional>

namespace velnor::host {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // `openExternal` receives addresses of "_blank" links (web, "mailto:", "tel:").
  WebPage(QWebEngineProfile* profile, std::function<void(const QString&)> openExternal,
          QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;

 private:
  std::function<void(const QString&)> openExternal_;
};

}  // namespace velnor::host
