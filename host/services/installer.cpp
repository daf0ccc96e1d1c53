/*
 * Turns an installer's path into a running installation or, in tests, into a recorded entry. On
 * Linux, SystemInstaller tries apt-get as root, then apt-get through pkexec, then a desktop
 * software installer, and takes the first that is present. The apt-get ways block until the
 * package manager ends and throw when it fails. The desktop and Windows ways only start a detached
 * process, so a normal return there says nothing about whether the installation succeeded.
 */
#include "host/services/installer.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "core/base/error.h"

namespace velnor::host {
namespace {

#ifndef _WIN32
// Waits for the package installer; its own message goes to the log, its exit code decides.
void runPackageInstaller(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted()) throw Error::io("The package installer could not be started");
  // The -1 lifts Qt's default limit of 30 seconds, so this thread blocks for as long as the
  // installation takes.
  process.waitForFinished(-1);  // the writer may take their time with the password prompt
  QByteArray output = process.readAll();
  if (!output.isEmpty()) qInfo("[updater] package installer: %s", output.trimmed().constData());
  // Comes before the exit code is read, because that code is only meaningful after a normal exit.
  if (process.exitStatus() != QProcess::NormalExit)
    throw Error::io("The package installer stopped unexpectedly");
  int code = process.exitCode();
  // pkexec: 126 when the writer dismissed the password prompt, 127 when not authorised.
  if (code == 126 || code == 127) throw Error::permission("The installation was not authorised");
  if (code != 0)
    throw Error::io("The package installer failed (exit code " + std::to_string(code) + ")");
}
#endif

}  // namespace

void SystemInstaller::launch(const std::filesystem::path& installer) {
  QString path = QString::fromStdString(installer.string());
#ifdef _WIN32
  // An MSI package is not a program, so msiexec has to open it; /passive shows progress without
  // asking questions.
  bool started = installer.extension() == ".msi"
                     ? QProcess::startDetached("msiexec", {"/i", path, "/passive"})
                     : QProcess::startDetached(path, {});
  if (!started) throw Error::io("The installer could not be started");
#else
  QString aptGet = QStandardPaths::findExecutable("apt-get");
  QString pkexec = QStandardPaths::findExecutable("pkexec");
  // Nobody can answer apt-get's questions here, hence -y in both branches.
  if (!aptGet.isEmpty() && ::geteuid() == 0)
    return runPackageInstaller(aptGet, {"install", "-y", path});
  // With both tools in /usr/bin this runs "/usr/bin/pkexec /usr/bin/apt-get install -y <path>".
  if (!aptGet.isEmpty() && !pkexec.isEmpty())
    return runPackageInstaller(pkexec, {aptGet, "install", "-y", path});
  // The desktop's software installer asks for the rights itself and finishes at the writer's pace.
  for (const char* name : {"gnome-software", "plasma-discover"}) {
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) continue;
    QStringList args = QString(name) == "gnome-software" ? QStringList{"--local-filename", path}
                                                         : QStringList{path};
    // A program that is found but does not start is passed over for the next; the error below
    // comes only when both are exhausted.
    if (QProcess::startDetached(program, args)) return;
  }
  throw Error::io("No package installer was found (pkexec or a software installer)");
#endif
}

void RecordingInstaller::launch(const std::filesystem::path& installer) {
  std::string path = installer.string();
  qInfo("[updater] recorded the installer's start: %s", path.c_str());
  auto record = [this, path] { recorder_.record("installUpdate", path); };
  // A blocking queued call to one's own thread would deadlock, so the window's thread records
  // directly. Other threads wait for its event loop, so the entry exists once launch() returns.
  if (QThread::currentThread() == QCoreApplication::instance()->thread())
    record();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), record, Qt::BlockingQueuedConnection);
}

}  // namespace velnor::host
