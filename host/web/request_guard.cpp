#include "host/web/request_guard.h"

#include <QUrl>
#include <cstdio>

#include "host/web/scheme_handler.h"

namespace velnor::host {

bool RequestGuard::allows(const QUrl& url) {
  const QString scheme = url.scheme();
  if (scheme == QLatin1String(kScheme)) return url.host() == QLatin1String("app");
  return scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (allows(info.requestUrl())) return;
  // The address is not logged: it may hold what the page was tricked into sending.
  std::fprintf(stderr, "[host] refused a request of the page to a %s: address\n",
               info.requestUrl().scheme().toUtf8().constData());
  info.block(true);
}

}  // namespace velnor::host
