/*
 * Carries a one-line exchange over a local socket: a later start sends the knock, and the running
 * process answers it and emits a signal on its own side. Both ends derive the socket's path from
 * the data folder, so starts with different folders do not meet. The server side is driven by the
 * event loop, while the knocking side blocks with timeouts.
 */
#include "host/app/single_instance.h"

#include <QLocalSocket>
#include <QPointer>

namespace velnor::host {

namespace {
constexpr char kKnock[] = "raise\n";
constexpr char kAnswer[] = "raised\n";

QString socketPath(const std::filesystem::path& dataDir) {
  return QString::fromStdString((dataDir / kInstanceSocketName).string());
}
}  // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

bool InstanceServer::listen(const std::filesystem::path& dataDir) {
  QString path = socketPath(dataDir);
  QLocalServer::removeServer(path);  // left by a process that crashed; the lock says it is gone
  if (server_.listen(path)) return true;
  qWarning("[host] later starts cannot hand over to this window: %s",
           qPrintable(server_.errorString()));
  return false;
}

void InstanceServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A knock can arrive in pieces: "rai" waits here for the rest, while 65 bytes without a
      // newline end the connection.
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
        return;
      }
      bool knock = socket->readLine(64) == kKnock;
      if (knock) {
        socket->write(kAnswer);
        socket->flush();
      }
      socket->disconnectFromServer();
      // Comes after the answer is flushed, so a slow slot does not keep the other start waiting.
      if (knock) {
        qInfo("[host] another start handed over to this window");
        emit handOverReceived();
      }
    });
  }
}

// waitMs limits each wait by itself, so the whole exchange can take longer.
bool handOverToRunningInstance(const std::filesystem::path& dataDir, int waitMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath(dataDir));
  if (!socket.waitForConnected(waitMs)) return false;
  socket.write(kKnock);
  if (!socket.waitForBytesWritten(waitMs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(waitMs)) return false;
  return socket.readLine(64) == kAnswer;
}

}  // namespace velnor::host
