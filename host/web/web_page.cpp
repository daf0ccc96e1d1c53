#include "host/web/web_page.h"

#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "core/platform/url_policy.h"
#include "host/web/scheme_handler.h"

namespace velnor::host {
namespace {

bool isOwnPage(const QUrl& url) {
  return url.scheme() == kScheme && url.host() == "app";
}

// A page that never shows anything: it catches the address a "_blank" link wanted to open.
class LinkCatcher : public QWebEnginePage {
 public:
  LinkCatcher(QWebEngineProfile* profile, std::function<void(const QString&)> openExternal)
      : QWebEnginePage(profile), openExternal_(std::move(openExternal)) {
    // A window that never navigates is dropped soon after.
    QTimer::singleShot(5000, this, &QObject::deleteLater);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (!handled_ && isExternalLinkScheme(address)) openExternal_(url.toString(QUrl::FullyEncoded));
    handled_ = true;
    deleteLater();
    return false;
  }

 private:
  std::function<void(const QString&)> openExternal_;
  bool handled_ = false;
};

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, std::function<void(const QString&)> openExternal,
                 QObject* parent)
    : QWebEnginePage(profile, parent), openExternal_(std::move(openExternal)) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  // The window shows the compiled-in page and nothing else.
  return isMainFrame ? isOwnPage(url) : false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  return new LinkCatcher(profile(), openExternal_);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int, const QString&) {
  // The page's diagnostic lines carry their own bracketed component prefix.
  const char* tag = level == ErrorMessageLevel     ? "error"
                    : level == WarningMessageLevel ? "warn"
                                                   : "log";
  std::fprintf(stderr, "[page:%s] %s\n", tag, message.toUtf8().constData());
}

}  // namespace velnor::host
