/*
 * Takes the data-folder lock for a run and starts the program's successor on a restart. The two
 * halves meet in an environment variable: startSuccessor sets it for the child, and lockDataFolder
 * in the child reads it to choose a timed wait over a single try. The old process has to let go of
 * the lock within that wait.
 */
#include "host/app/restart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <exception>

namespace velnor::host {

constexpr const char* kRestartedVariable = "VELNOR_RESTARTED";

std::unique_ptr<DataDirLock> lockDataFolder(const std::filesystem::path& dataDir,
                                            bool* heldElsewhere) {
  bool restarted = !qEnvironmentVariableIsEmpty(kRestartedVariable);
  qunsetenv(kRestartedVariable);  // not handed on to anything this run starts
  std::unique_ptr<DataDirLock> lock;
  try {
    lock = restarted ? DataDirLock::acquire(dataDir, std::chrono::milliseconds(kRestartLockWaitMs))
                     : DataDirLock::tryAcquire(dataDir);
  } catch (const std::exception& e) {
    // An unwritable folder is reported where the data is first used (the database's load).
    qWarning("[host] the data folder could not be locked: %s", e.what());
    // Leaves heldElsewhere as the caller set it, so a flag started as false tells this case from a
    // second start.
    return nullptr;
  }
  if (heldElsewhere) *heldElsewhere = !lock;
  if (!lock)
    qWarning("[host] the data folder %s is in use by another Velnor process%s",
             dataDir.string().c_str(), restarted ? " that did not end in time" : "");
  return lock;
}

bool startSuccessor(const QStringList& arguments) {
  QProcess process;
  process.setProgram(QCoreApplication::applicationFilePath());
  process.setArguments(arguments);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kRestartedVariable, "1");
  process.setProcessEnvironment(env);
  return process.startDetached();
}

}  // namespace velnor::host
