/*
 * Serves the page's files from resources compiled into the program, under the program's own URL
 * scheme. A request passes the host check, has its path mapped to a resource, and is answered from
 * memory with a type chosen by file extension. An unknown host or path fails as not found.
 */
#include "host/web/scheme_handler.h"

#include <QBuffer>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace velnor::host {

// Qt requires custom schemes to be registered before the application object is created.
void registerAppScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so the page gets a secure context; CORS-enabled so module scripts load. Not local:
  // the page has no business with file:// addresses.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString AppSchemeHandler::resourceFor(const QString& urlPath) {
  QString path = urlPath;
  if (path.isEmpty() || path == "/") path = "/index.html";
  // Rejects two dots anywhere in the path, so even a name like "a..b.js" is not found.
  if (path.contains("..")) return {};
  // This script comes from Qt's own resources, not from the page's folder.
  if (path == "/qwebchannel.js") return ":/qtwebchannel/qwebchannel.js";
  QString resource = ":/page" + path;
  return QFile::exists(resource) ? resource : QString();
}

QByteArray AppSchemeHandler::mimeTypeFor(const QString& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".css", "text/css"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},         {".woff2", "font/woff2"},
      {".woff", "font/woff"},        {".json", "application/json"}, {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},  // compiled as it streams in (the grammar checker)
  };
  // The dot is part of each suffix, so "data.json" does not match ".js" and the table's order does
  // not matter.
  for (const auto& [ext, type] : kTypes)
    if (path.endsWith(QLatin1String(ext))) return type;
  return "application/octet-stream";
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != "app") {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QString resource = resourceFor(url.path());
  if (resource.isEmpty()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The reply is read after this function returns, when the file is already closed. The buffer
  // holds the bytes and, as a child of the job, is deleted with it.
  auto* buffer = new QBuffer(job);
  buffer->setData(file.readAll());
  buffer->open(QIODevice::ReadOnly);
  // The type comes from the resource, not the URL: "/" has no extension, but its resource ends in
  // ".html".
  job->reply(mimeTypeFor(resource), buffer);
}

}  // namespace velnor::host
