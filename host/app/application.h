#pragma once
// The program as one object: for one run it owns the data-folder lock, the window, the bridge and
// its dispatcher, the store, the workers (core, import, update, and sync's inside SyncHost), the
// services, and in a test run the test switches. main() makes it and calls run().
//
// Start-up order: the engine's environment and the page's scheme before Qt's application object;
// the data-folder lock (a second start with the folder hands over to the first and ends); the
// window, the bridge and the page's address, so that the engine starts the page's process while
// the store opens; the store; the updater, the workers, sync and every bridge method; then the
// window is shown. Nothing the page sends is read before run() enters the event loop.
//
// Shutdown order, once the window has gone: the hourly backup stops; sync finishes its request
// and stops; the import worker ends (an import writes its story through the core worker); the core
// worker finishes every queued call (the last saves); the updater cancels its download and its
// worker stops; the close-time backup runs for at most 120 s (past that the process ends at once
// with the window's exit status); a requested restart starts the new process. Then the parts go
// in the reverse of their making: the data-folder lock after the store, Qt's object last.
//
// Threads: made, run and destroyed on the process's main thread, which is the window's thread.
// Errors: the constructor and run() throw (velnor::Error or another std::exception) when the
// program cannot start; main() reports it and exits with status 1.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/bridge/host_context.h"

class QApplication;
class QTimer;

namespace velnor {
class DataDirLock;
class EventSink;
class StoreContext;
}  // namespace velnor

namespace velnor::update {
class InstallerLauncher;
class UpdateService;
}  // namespace velnor::update

namespace velnor::host {

class Bridge;
class CoreWorker;
class Dispatcher;
class InstanceServer;
class MainWindow;
class StallWatch;
class SpellingHost;
class SyncHost;
class TerminationSignal;
class TestSwitches;

// What a run is started with, read from the environment by main().
struct AppOptions {
  std::filesystem::path dataDir;  // VELNOR_DATA_DIR, else the per-user configuration folder's
  bool watchWindow = false;       // VELNOR_WINDOW_WATCH: log how long the window's thread is held
  bool testRun = false;           // VELNOR_RECORD_SERVICES: the test switches (test_switches.h)
  std::string fakeClockStart;     // VELNOR_FAKE_CLOCK, used only in a test run

  static AppOptions fromEnvironment();
};

class Application {
 public:
  // Sets the engine's environment and makes Qt's application object, which keeps `argc` and
  // `argv`: they must outlive this object. Throws when the page is missing from the resources.
  Application(int& argc, char** argv, AppOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the program until the window has gone, then shuts down in the order above; the
  // process's exit status. Call once.
  int run();

 private:
  // Takes the data folder; an exit status when another process holds it (and was asked to
  // raise its window).
  std::optional<int> takeDataFolder();
  void makeWindowAndPage();
  void openStore();
  void startServices();
  void showWindow();
  int shutDown(int code);

  AppOptions options_;
  // Declared in the order they are made; members go in reverse, so each part outlives the parts
  // that use it.
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<SpellingHost> spelling_;  // outlives the window, whose menus it answers
  std::unique_ptr<DataDirLock> dataLock_;   // held until the database is closed
  std::unique_ptr<InstanceServer> instanceServer_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<StallWatch> stallWatch_;
  HostContext context_;
  std::unique_ptr<TestSwitches> tests_;  // null outside a test run
  std::unique_ptr<DialogService> dialogs_;
  std::unique_ptr<UrlOpener> urls_;
  std::unique_ptr<CoreWorker> core_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<EventSink> events_;
  Bridge* bridge_ = nullptr;  // owned by the window
  // Between the store and `events_`: what of the library reaches the page.
  std::unique_ptr<LibraryPageView> libraryPage_;
  std::unique_ptr<StoreContext> store_;
  std::unique_ptr<update::InstallerLauncher> installer_;
  std::unique_ptr<update::UpdateService> updates_;
  std::unique_ptr<CoreWorker> updateWorker_;
  std::unique_ptr<CoreWorker> importWorker_;
  std::unique_ptr<SyncHost> sync_;
  std::unique_ptr<TerminationSignal> termination_;
  std::unique_ptr<QTimer> backupTimer_;
  bool restartRequested_ = false;
};

}  // namespace velnor::host
