#pragma once
// Refuses every request of the window's pages that leaves the program: anything but the
// compiled-in page (velnor://app/) and the data: and blob: addresses the page makes itself. The
// page's content-security policy says the same, but a worker's scripts carry no policy of their
// own, so this is what holds for them. Called on the engine's I/O thread; keeps no state.
#include <QWebEngineUrlRequestInterceptor>

namespace velnor::host {

class RequestGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  // Whether a page of the window may fetch this address.
  static bool allows(const QUrl& url);
};

}  // namespace velnor::host
