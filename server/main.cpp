// velnor-sync-server: parses the command line, opens the storage and serves until SIGTERM, or
// runs one operator's command against that storage and exits.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <thread>

#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/base/memory_reuse.h"
#include "server/operator_commands.h"
#include "server/options.h"

using namespace velnor;
using namespace velnor::server;

namespace {

std::mutex logMutex;

void logLine(const std::string& line) {
  std::lock_guard g(logMutex);
  std::cerr << formatIso(SystemClock::instance().now()) << " " << line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  // A push or pull of thousands of rows moves tens of megabytes; the next request, on whichever
  // thread, reuses them.
  keepFreedMemory(size_t{256} << 20, 1);
  CommandLine cl;
  try {
    cl = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Error& e) {
    std::cerr << "velnor-sync-server: " << e.what() << "\n";
    return 2;
  }
  if (cl.help) {
    std::cout << helpText();
    return 0;
  }
  if (!cl.command.empty()) {
    if (!isOperatorCommand(cl.command)) {
      std::cerr << "velnor-sync-server: unknown command " << cl.command[0] << " (see --help)\n";
      return 2;
    }
    try {
      auto storage = openStorage(cl.db);
      runOperatorCommand(cl.command, *storage, cl.db, std::cout, logLine);
    } catch (const Error& e) {
      logLine(std::string("[operator] ") + e.what());
      return e.kind() == Error::Kind::InvalidArgument ? 2 : 1;
    }
    return 0;
  }

  // Signals are taken by one thread with sigwait, so stopping never runs inside a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    auto storage = openStorage(cl.db);
    std::unique_ptr<Mailer> mailer;
    if (cl.dev) {
      mailer = logMailer(logLine);
    } else if (!cl.mailCommand.empty()) {
      mailer = commandMailer(cl.mailCommand, cl.mailFrom, logLine);
    } else {
      logLine("[mail] no --mail-command given: verification mail cannot be delivered");
      mailer = commandMailer("", "", logLine);
    }
    SyncServer server(cl.endpoint, *storage, *mailer, SystemClock::instance(), cl.options, logLine);
    int port = server.bind();
    std::thread watcher([&] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      logLine(std::string("[server] ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") +
              " received; stopping");
      server.stop();
    });
    bool tls = !cl.endpoint.tlsCert.empty();
    logLine("[server] listening on " + std::string(tls ? "https://" : "http://") +
            cl.endpoint.host + ":" + std::to_string(port) + (cl.dev ? " (development mode)" : ""));
    server.run();
    // The watcher is still in sigwait when run() ended for another reason.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    logLine("[server] stopped");
  } catch (const std::exception& e) {
    logLine(std::string("[server] ") + e.what());
    return 1;
  }
  return 0;
}
