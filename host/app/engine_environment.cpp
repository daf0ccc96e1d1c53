#include "host/app/engine_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

#include "core/platform/graphics.h"

namespace velnor::host {
namespace {

// The program's own folder, links resolved: the package links /usr/bin/velnor to /usr/lib/velnor.
QString programDir(const char* argv0) {
#ifdef __linux__
  if (QString self = QFileInfo("/proc/self/exe").symLinkTarget(); !self.isEmpty())
    return QFileInfo(self).absolutePath();
#endif
  return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

}  // namespace

void prepareEngineEnvironment(const char* argv0) {
  if (const char* port = std::getenv("VELNOR_REMOTE_DEBUGGING_PORT"); port && *port)
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + port);
  // Without a graphics device, Qt Quick's software renderer draws the window: emulated OpenGL
  // would copy every frame of the page into a texture and draw it again on the window's thread
  // (see core/platform/graphics.h). A renderer chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && platform::openGlIsEmulated()) {
    qputenv("QT_QUICK_BACKEND", "software");
    std::fprintf(stderr, "[window] no graphics device: the window is drawn in software\n");
  }
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DICTIONARIES_PATH")) {
    QString dir = programDir(argv0) + "/qtwebengine_dictionaries";
    if (QDir(dir).exists()) qputenv("QTWEBENGINE_DICTIONARIES_PATH", dir.toLocal8Bit());
  }
}

QStringList spellCheckLanguages() {
  QStringList languages;
  QString dir = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
  QString own = QLocale::system().bcp47Name();  // e.g. "en-GB"
  if (own != "en-US" && !dir.isEmpty() && QFile::exists(dir + "/" + own + ".bdic"))
    languages << own;
  languages << "en-US";
  return languages;
}

}  // namespace velnor::host
