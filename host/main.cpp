// The host: starts the window, registers the services the page may call, and runs until the
// window closes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <thread>

#include "core/backup/rolling_backup.h"
#include "core/base/app_info.h"
#include "core/base/clock.h"
#include "core/base/config.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/net/http_transport.h"
#include "core/platform/failing_sqlite.h"
#include "core/platform/graphics.h"
#include "core/platform/url_policy.h"
#include "core/store/store_context.h"
#include "core/update/update_service.h"
#include "host/app/main_window.h"
#include "host/app/restart.h"
#include "host/app/single_instance.h"
#include "host/app/stall_watch.h"
#include "host/app/termination.h"
#include "host/bridge/bridge.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/methods.h"
#include "host/services/installer.h"
#include "host/services/native_services.h"
#include "host/services/recording_services.h"
#include "host/sync/sync_host.h"
#include "host/web/scheme_handler.h"
#include "host/web/web_page.h"

using namespace velnor;
using namespace velnor::host;

namespace {

// Store events go to the page as `{topic, payload}`, in order.
class DispatcherEvents : public EventSink {
 public:
  explicit DispatcherEvents(Dispatcher& d) : dispatcher_(d) {}
  void publish(const std::string& topic, const Json& payload) override {
    dispatcher_.publish(topic, payload);
  }

 private:
  Dispatcher& dispatcher_;
};

// How long the process stays, after the window has gone, to write the close-time backup.
constexpr std::chrono::seconds kCloseBackupWait{120};

// One automatic backup, its outcome in the log. On the thread that owns the store.
void rollingBackup(StoreContext& store, Files& files) {
  try {
    if (auto path = writeRollingBackup(store, files))
      std::fprintf(stderr, "[backup] wrote %s\n", path->string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[backup] the automatic backup failed: %s\n", e.what());
  }
}

// A start-up milestone of the host for the start-up benchmark, beside the page's own:
// "[startup] host-<name> <ms since the epoch>".
void hostMark(const char* name) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "[startup] host-%s %lld\n", name,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

bool envFlag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

// The program's own folder, links resolved: the package links /usr/bin/velnor to /usr/lib/velnor.
QString programDir(const char* argv0) {
#ifdef __linux__
  if (QString self = QFileInfo("/proc/self/exe").symLinkTarget(); !self.isEmpty())
    return QFileInfo(self).absolutePath();
#endif
  return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// Environment the web engine reads at start: the remote-debugging port only when asked for
// (tests), the renderer for the window, and the spell-checking dictionaries beside the program.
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

// The writer's own language where a dictionary for it was built, and American English always.
QStringList spellCheckLanguages() {
  QStringList languages;
  QString dir = qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH");
  QString own = QLocale::system().bcp47Name();  // e.g. "en-GB"
  if (own != "en-US" && !dir.isEmpty() && QFile::exists(dir + "/" + own + ".bdic"))
    languages << own;
  languages << "en-US";
  return languages;
}

int run(int argc, char** argv) {
  hostMark("main");
  prepareEngineEnvironment(argv[0]);
  registerAppScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(appinfo::kProductName);
  QApplication::setApplicationVersion(appinfo::kVersion);
  QApplication::setOrganizationDomain("velnor.app");
  hostMark("application");

  if (!QFile::exists(":/page/index.html"))
    throw std::runtime_error("the page is missing from the program's resources");

  // Held until the database is closed (declared before the store, so it goes after it).
  std::filesystem::path dataDir = StoreContext::defaultDataDir();
  bool heldElsewhere = false;
  auto dataLock = lockDataFolder(dataDir, &heldElsewhere);
  // A second start with this folder: the window that holds it comes forward instead.
  if (heldElsewhere) {
    if (handOverToRunningInstance(dataDir)) {
      std::fprintf(stderr,
                   "[host] Velnor is already open with this data folder; its window was raised\n");
      return 0;
    }
    std::fprintf(stderr,
                 "Velnor is already open with the data folder %s and did not answer; close it "
                 "first\n",
                 dataDir.string().c_str());
    return 1;
  }
  InstanceServer instanceServer;
  if (dataLock) instanceServer.listen(dataDir);

  MainWindow window;
  std::unique_ptr<StallWatch> stallWatch;
  if (envFlag("VELNOR_WINDOW_WATCH")) stallWatch = std::make_unique<StallWatch>();
  HostContext context;
  context.config = FixedConfig::load();

  std::unique_ptr<ServiceRecorder> recorder;
  std::unique_ptr<DialogService> dialogs;
  std::unique_ptr<UrlOpener> urls;
  if (envFlag("VELNOR_RECORD_SERVICES")) {
    recorder = std::make_unique<ServiceRecorder>();
    dialogs = std::make_unique<RecordingDialogs>(*recorder);
    urls = std::make_unique<RecordingUrlOpener>(*recorder);
    context.recorder = recorder.get();
  } else {
    dialogs = std::make_unique<NativeDialogs>(&window);
    urls = std::make_unique<NativeUrlOpener>();
  }
  context.dialogs = dialogs.get();
  context.urls = urls.get();
  // Under tests the disk can be made to fail at a chosen step (test.failFiles).
  std::unique_ptr<FailingFiles> failingFiles;
  if (context.recorder) {
    failingFiles = std::make_unique<FailingFiles>();
    context.files = context.failingFiles = failingFiles.get();
    installFailingSqliteFiles(*failingFiles);
  }
  Files& files = *context.files;

  // The core's clock: real, or for tests a clock that moves only when told (test.advanceClock).
  std::unique_ptr<FakeClock> fakeClock;
  Clock* clock = &SystemClock::instance();
  if (context.recorder && !qEnvironmentVariableIsEmpty("VELNOR_FAKE_CLOCK")) {
    std::string start = qEnvironmentVariable("VELNOR_FAKE_CLOCK").toStdString();
    TimePoint t = start == "now" ? SystemClock::instance().now() : parseIso(start);
    fakeClock = std::make_unique<FakeClock>(t, SystemClock::instance().utcOffsetMinutes(t));
    clock = fakeClock.get();
  }

  Bridge* bridge = nullptr;
  CoreWorker worker("velnor-core");
  Dispatcher dispatcher(worker, [&bridge](const QString& text) { emit bridge->message(text); });
  DispatcherEvents events(dispatcher);
  bridge =
      new Bridge([&dispatcher](const std::string& text) { dispatcher.dispatch(text); }, &window);

  // The page starts loading before the store opens and the services start: the engine spends a
  // few hundred milliseconds starting the page's process, and the work below fits inside that.
  // Nothing the page sends is read before the event loop runs, after every method is registered.
  auto* profile = new QWebEngineProfile(QString::fromLatin1(appinfo::kIdentifier), &window);
  profile->installUrlSchemeHandler(kScheme, new AppSchemeHandler(profile));
  profile->setSpellCheckEnabled(true);
  profile->setSpellCheckLanguages(spellCheckLanguages());
  auto* page = new WebPage(
      profile,
      [urlsPtr = urls.get(), &context](const QString& url) {
        if (isExternalLinkScheme(url.toStdString())) urlsPtr->open(url.toStdString());
      },
      &window);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // The page is served from resources and reads files only through the bridge.
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // New windows only from the writer's clicks on "_blank" links, never from a script.
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  auto* channel = new QWebChannel(page);
  channel->registerObject("bridge", bridge);
  page->setWebChannel(channel);
  window.view()->setPage(page);
  window.view()->setUrl(QUrl(QString(kPageOrigin) + "/index.html"));
  StoreContext store(dataDir, *clock, SecureRandom::instance(), events);
  context.store = &store;
  hostMark("store");

  // The updater: its own worker, the core's transport, and an installer recorded under tests.
  std::unique_ptr<update::InstallerLauncher> installer;
  if (recorder)
    installer = std::make_unique<RecordingInstaller>(*recorder);
  else
    installer = std::make_unique<SystemInstaller>();
  update::UpdateService updates(
      {context.config.updateEndpoints, context.config.updatePubkey, appinfo::kVersion,
       update::currentPlatformKey(), dataDir / "updates"},
      net::makeCurlTransport(), *installer, files);
  CoreWorker updateWorker("velnor-update");
  context.updates = &updates;
  context.updateWorker = &updateWorker;
  CoreWorker importWorker("velnor-import");
  context.core = &worker;
  context.importWorker = &importWorker;
  context.fakeClock = fakeClock.get();

  context.closeReady = [&window] { window.closeApproved(); };
  bool restartRequested = false;
  context.restart = [&window, &restartRequested, &context] {
    // Under recorded services (tests) the restart is recorded, not performed: a second
    // process would fight the first for the test's debugging port and database.
    if (context.recorder)
      context.recorder->record("restart", "");
    else
      restartRequested = true;
    window.close();
  };
  context.closePending = [&window] { window.closePending(); };
  // A restart whose close the writer cancelled is not performed by a later close.
  context.closeCancelled = [&window, &restartRequested] {
    restartRequested = false;
    window.closeCancelled();
  };
  context.dataDir = store.dataDir();
  context.windowState = [&window](const Json& p) {
    if (p.contains("width") && p.contains("height")) window.resize(p["width"], p["height"]);
    return Json{{"title", window.windowTitle().toStdString()},
                {"objectName", window.objectName().toStdString()},
                {"width", window.width()},
                {"height", window.height()},
                {"minWidth", window.minimumWidth()},
                {"minHeight", window.minimumHeight()},
                {"maxWidth", window.maximumWidth()},
                {"maxHeight", window.maximumHeight()}};
  };
  SyncHost syncHost(worker, store, context.config);
  context.sync = &syncHost;
  registerMethods(dispatcher, context);
  syncHost.start();
  hostMark("services");
  QObject::connect(&window, &MainWindow::closeRequested, [&dispatcher](bool unattended) {
    dispatcher.publish("app", Json{{"closeRequested", true}, {"unattended", unattended}});
  });
  // A logout's SIGTERM closes like the close button; the process then exits with status 0.
  TerminationSignal termination;
  QObject::connect(&termination, &TerminationSignal::terminated, &window, &MainWindow::terminate);

  window.show();
  hostMark("window");
  QObject::connect(&instanceServer, &InstanceServer::handOverReceived, &window, [&window] {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
  });

  QTimer backupTimer;
  backupTimer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kBackupInterval));
  QObject::connect(&backupTimer, &QTimer::timeout, [&worker, &store, &files] {
    worker.post([&store, &files] { rollingBackup(store, files); }, "rolling backup");
  });
  backupTimer.start();

  int code = app.exec();
  backupTimer.stop();
  // Let every queued core operation finish (the last saves) before anything is torn down.
  syncHost.stop();
  // An import under way writes its story through the core worker: it ends first.
  importWorker.stop();
  worker.stop();
  updates.cancel();
  updateWorker.stop();
  // The text is safe and the window gone: the close-time backup, for a bounded time. A backup
  // still running then is abandoned with the process; its temporary file never replaces a good
  // archive and is removed by the next backup.
  std::packaged_task<void()> backup([&store, &files] { rollingBackup(store, files); });
  std::future<void> backupDone = backup.get_future();
  std::thread backupThread(std::move(backup));
  if (backupDone.wait_for(kCloseBackupWait) != std::future_status::ready) {
    std::fprintf(stderr, "[backup] the close-time backup did not finish in time\n");
    std::fflush(stderr);
    std::_Exit(code);
  }
  backupThread.join();
  if (restartRequested && !startSuccessor(app.arguments().mid(1)))
    std::fprintf(stderr, "[host] the restart could not start a new Velnor\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Velnor failed to start: %s\n", e.what());
    return 1;
  }
}
