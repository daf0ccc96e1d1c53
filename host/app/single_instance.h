#pragma once
// One writer per data folder. The process holding the data-folder lock listens on a local socket
// in that folder; a later start that finds the lock taken knocks there instead of opening a
// second writer, and the first process raises its window. Window thread only.
#include <QLocalServer>
#include <QObject>
#include <filesystem>

namespace velnor::host {

inline constexpr const char* kInstanceSocketName = "velnor.socket";
// How long a second start waits for the first to answer its knock.
inline constexpr int kHandOverWaitMs = 5000;

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit InstanceServer(QObject* parent = nullptr);
  // Listens in `dataDir`; call only while holding the folder's lock (it removes a stale socket).
  // False when it cannot listen (logged): later starts then cannot hand over and say so.
  bool listen(const std::filesystem::path& dataDir);

 signals:
  // Another start with this data folder handed over to this process.
  void handOverReceived();

 private:
  void accept();
  QLocalServer server_;
};

// Tells the process holding `dataDir` that this start hands over to it. True once it answered.
bool handOverToRunningInstance(const std::filesystem::path& dataDir, int waitMs = kHandOverWaitMs);

}  // namespace velnor::host
