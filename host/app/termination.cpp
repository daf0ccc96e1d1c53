/*
 * Turns SIGTERM into a Qt signal through a socket pair: the handler writes a byte to one end, and
 * a notifier on the other end reads it in the event loop and emits the signal. The descriptors are
 * global because a signal handler is given no object to work on.
 */
#include "host/app/termination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <stdexcept>

namespace velnor::host {
namespace {

int pipeEnds[2] = {-1, -1};

void onSigterm(int) {
  char byte = 1;
  // Nothing to do on failure: a signal handler can report nothing.
  [[maybe_unused]] ssize_t n = ::write(pipeEnds[0], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
    throw std::runtime_error("cannot create the termination pipe");
  notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(pipeEnds[1], &byte, 1);
    emit terminated();
  });
  struct sigaction action = {};
  action.sa_handler = onSigterm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

// The handler goes first, so a late SIGTERM does not write to a closed descriptor; the notifier
// goes before the descriptor it watches.
TerminationSignal::~TerminationSignal() {
  ::signal(SIGTERM, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace velnor::host
