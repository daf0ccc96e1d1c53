#include "host/app/engine_environment.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "core/platform/graphics.h"
#include "host/app/spelling_host.h"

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

std::vector<std::string> prepareEngineEnvironment(const char* argv0,
                                                  const std::filesystem::path& dataDir) {
  if (const char* port = std::getenv("VELNOR_REMOTE_DEBUGGING_PORT"); port && *port)
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + port);
  // Without a graphics device, Qt Quick's software renderer draws the window: emulated OpenGL
  // would copy every frame of the page into a texture and draw it again on the window's thread
  // (see core/platform/graphics.h). A renderer chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && platform::openGlIsEmulated()) {
    qputenv("QT_QUICK_BACKEND", "software");
    std::fprintf(stderr, "[window] no graphics device: the window is drawn in software\n");
  }
  QString shipped = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
  if (shipped.isEmpty()) shipped = programDir(argv0) + "/qtwebengine_dictionaries";
  return prepareSpellingFolder(shipped.toStdString(), dataDir / "spelling");
}

}  // namespace velnor::host
