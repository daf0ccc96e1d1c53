#pragma once
// Serves the page from the files compiled into the program, under velnor://app/.
// Nothing outside the compiled-in page (and Qt's web-channel script) can be reached.
#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace velnor::host {

inline constexpr char kScheme[] = "velnor";
inline constexpr char kPageOrigin[] = "velnor://app";

// Must run before the QApplication is created.
void registerAppScheme();

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The resource path that serves `urlPath`, or an empty string when nothing does.
  static QString resourceFor(const QString& urlPath);
  static QByteArray mimeTypeFor(const QString& path);
};

}  // namespace velnor::host
