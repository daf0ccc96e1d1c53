#include "host/app/application.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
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
#include <stdexcept>
#include <thread>

#include "core/backup/rolling_backup.h"
#include "core/base/app_info.h"
#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/editor/spelling.h"
#include "core/net/http_transport.h"
#include "core/platform/data_dir_lock.h"
#include "core/platform/failing_sqlite.h"
#include "core/platform/url_policy.h"
#include "core/store/library_page_view.h"
#include "core/store/store_context.h"
#include "core/store/word_recount.h"
#include "core/update/update_service.h"
#include "host/app/engine_environment.h"
#include "host/app/main_window.h"
#include "host/app/restart.h"
#include "host/app/single_instance.h"
#include "host/app/spelling_host.h"
#include "host/app/stall_watch.h"
#include "host/app/termination.h"
#include "host/app/test_switches.h"
#include "host/bridge/bridge.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/dispatcher.h"
#include "host/bridge/methods.h"
#include "host/services/installer.h"
#include "host/services/native_services.h"
#include "host/sync/sync_host.h"
#include "host/web/request_guard.h"
#include "host/web/scheme_handler.h"
#include "host/web/web_page.h"

namespace velnor::host {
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

}  // namespace

AppOptions AppOptions::fromEnvironment() {
  AppOptions options;
  options.dataDir = StoreContext::defaultDataDir();
  options.watchWindow = envFlag("VELNOR_WINDOW_WATCH");
  options.testRun = envFlag("VELNOR_RECORD_SERVICES");
  if (const char* start = std::getenv("VELNOR_FAKE_CLOCK")) options.fakeClockStart = start;
  return options;
}

Application::Application(int& argc, char** argv, AppOptions options)
    : options_(std::move(options)) {
  hostMark("main");
  std::vector<std::string> dictionaries = prepareEngineEnvironment(argv[0], options_.dataDir);
  registerAppScheme();
  qt_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(appinfo::kProductName);
  QApplication::setApplicationVersion(appinfo::kVersion);
  QApplication::setOrganizationDomain("velnor.app");
  spelling_ = std::make_unique<SpellingHost>(options_.dataDir / "spelling", std::move(dictionaries),
                                             QLocale::system().bcp47Name().toStdString());
  context_.spelling = spelling_.get();
  hostMark("application");
  if (!QFile::exists(":/page/index.html"))
    throw std::runtime_error("the page is missing from the program's resources");
}

Application::~Application() = default;

int Application::run() {
  if (std::optional<int> status = takeDataFolder()) return *status;
  makeWindowAndPage();
  openStore();
  startServices();
  showWindow();
  return shutDown(qt_->exec());
}

std::optional<int> Application::takeDataFolder() {
  bool heldElsewhere = false;
  dataLock_ = lockDataFolder(options_.dataDir, &heldElsewhere);
  // A second start with this folder: the window that holds it comes forward instead.
  if (heldElsewhere) {
    if (handOverToRunningInstance(options_.dataDir)) {
      std::fprintf(stderr,
                   "[host] Velnor is already open with this data folder; its window was raised\n");
      return 0;
    }
    std::fprintf(stderr,
                 "Velnor is already open with the data folder %s and did not answer; close it "
                 "first\n",
                 options_.dataDir.string().c_str());
    return 1;
  }
  instanceServer_ = std::make_unique<InstanceServer>();
  if (dataLock_) instanceServer_->listen(options_.dataDir);
  return std::nullopt;
}

void Application::makeWindowAndPage() {
  window_ = std::make_unique<MainWindow>();
  if (options_.watchWindow) stallWatch_ = std::make_unique<StallWatch>();
  context_.config = FixedConfig::load();
  if (options_.testRun) {
    tests_ = std::make_unique<TestSwitches>(options_.fakeClockStart);
    dialogs_ = tests_->makeDialogs();
    urls_ = tests_->makeUrlOpener();
    // Under tests the disk can be made to fail at a chosen step (test.failFiles), the
    // database's own writes included.
    context_.files = &tests_->files();
    installFailingSqliteFiles(tests_->files());
  } else {
    dialogs_ = std::make_unique<NativeDialogs>(window_.get());
    urls_ = std::make_unique<NativeUrlOpener>();
  }
  context_.dialogs = dialogs_.get();
  context_.urls = urls_.get();

  core_ = std::make_unique<CoreWorker>("velnor-core");
  dispatcher_ = std::make_unique<Dispatcher>(
      *core_, [this](const QString& text) { emit bridge_->message(text); });
  events_ = std::make_unique<DispatcherEvents>(*dispatcher_);
  bridge_ =
      new Bridge([this](const std::string& text) { dispatcher_->dispatch(text); }, window_.get());

  // The page starts loading before the store opens and the services start: the engine spends a
  // few hundred milliseconds starting the page's process, and the work after this fits inside
  // that. Nothing the page sends is read before the event loop runs.
  auto* profile = new QWebEngineProfile(QString::fromLatin1(appinfo::kIdentifier), window_.get());
  profile->setUrlRequestInterceptor(new RequestGuard(profile));

  profile->installUrlSchemeHandler(kScheme, new AppSchemeHandler(profile));
  // Until the page applies the writer's choices: the system's language and American English.
  QStringList languages;
  for (const std::string& tag :
       spellingLanguagesFor("", {}, spelling_->shippedLanguages(), spelling_->systemLanguage()))
    languages << QString::fromStdString(tag);
  UrlOpener* urls = urls_.get();
  auto* page = new WebPage(
      profile,
      [urls](const QString& url) {
        if (isExternalLinkScheme(url.toStdString())) urls->open(url.toStdString());
      },
      window_.get());
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // The page is served from resources and reads files only through the bridge.
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // New windows only from the writer's clicks on "_blank" links, never from a script.
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  auto* channel = new QWebChannel(page);
  channel->registerObject("bridge", bridge_);
  page->setWebChannel(channel);
  window_->view()->setPage(page);
  spelling_->attach(profile, window_->view(),
                    [this](const std::string& topic, const Json& payload) {
                      dispatcher_->publish(topic, payload);
                    });
  spelling_->applyToEngine(true, languages);
  window_->view()->setUrl(QUrl(QString(kPageOrigin) + "/index.html"));
}

void Application::openStore() {
  // The core's clock: real, or in a test run one that moves only when the test says.
  Clock* clock = &SystemClock::instance();
  if (tests_ && tests_->clock()) clock = tests_->clock();
  // The page holds every story's figures and the open story's rows, never every scene: the
  // stores publish through the library's page view, which passes other topics on as they are.
  libraryPage_ = std::make_unique<LibraryPageView>(*events_);
  store_ = std::make_unique<StoreContext>(options_.dataDir, *clock, SecureRandom::instance(),
                                          *libraryPage_);
  libraryPage_->attach(store_->library());
  context_.store = store_.get();
  context_.libraryPage = libraryPage_.get();
  context_.dataDir = store_->dataDir();
  // Counts stored under an older counting rule are brought up to date before the page asks for
  // anything: the worker runs its tasks in order.
  StoreContext* store = store_.get();
  core_->post(
      [store] {
        try {
          if (int64_t n = recountWordsOnce(store->database()); n > 0)
            std::fprintf(stderr, "[store] recounted the words of %lld scenes\n",
                         static_cast<long long>(n));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "[store] the word recount failed: %s\n", e.what());
        }
      },
      "word recount");
  hostMark("store");
}

void Application::startServices() {
  // The updater: its own worker, the core's transport, and the system's installer.
  installer_ = tests_ ? tests_->makeInstaller() : std::make_unique<SystemInstaller>();
  updates_ = std::make_unique<update::UpdateService>(
      update::UpdateSettings{context_.config.updateEndpoints, context_.config.updatePubkey,
                             appinfo::kVersion, update::currentPlatformKey(),
                             options_.dataDir / "updates"},
      net::makeCurlTransport(), *installer_, *context_.files);
  updateWorker_ = std::make_unique<CoreWorker>("velnor-update");
  importWorker_ = std::make_unique<CoreWorker>("velnor-import");
  context_.updates = updates_.get();
  context_.updateWorker = updateWorker_.get();
  context_.core = core_.get();
  context_.importWorker = importWorker_.get();

  MainWindow& window = *window_;
  context_.closeReady = [&window] { window.closeApproved(); };
  context_.restart = [this, &window] {
    if (tests_)
      tests_->recordRestart();
    else
      restartRequested_ = true;
    window.close();
  };
  context_.closePending = [&window] { window.closePending(); };
  // A restart whose close the writer cancelled is not performed by a later close.
  context_.closeCancelled = [this, &window] {
    restartRequested_ = false;
    window.closeCancelled();
  };

  sync_ = std::make_unique<SyncHost>(*core_, *store_, context_.config);
  context_.sync = sync_.get();
  registerMethods(*dispatcher_, context_);
  registerSpellingMethods(*dispatcher_, context_, window);
  if (tests_) {
    registerTestMethods(*dispatcher_, context_, *tests_, window);
    registerSpellingTestMethods(*dispatcher_, context_);
  }
  sync_->start();
  hostMark("services");
}

void Application::showWindow() {
  MainWindow& window = *window_;
  Dispatcher& dispatcher = *dispatcher_;
  QObject::connect(&window, &MainWindow::closeRequested, [&dispatcher](bool unattended) {
    dispatcher.publish("app", Json{{"closeRequested", true}, {"unattended", unattended}});
  });
  // A logout's SIGTERM closes like the close button; the process then exits with status 0.
  termination_ = std::make_unique<TerminationSignal>();
  QObject::connect(termination_.get(), &TerminationSignal::terminated, &window,
                   &MainWindow::terminate);

  window.show();
  hostMark("window");
  QObject::connect(instanceServer_.get(), &InstanceServer::handOverReceived, &window, [&window] {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
  });

  backupTimer_ = std::make_unique<QTimer>();
  backupTimer_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kBackupInterval));
  QObject::connect(backupTimer_.get(), &QTimer::timeout, [this] {
    StoreContext* store = store_.get();
    Files* files = context_.files;
    core_->post([store, files] { rollingBackup(*store, *files); }, "rolling backup");
  });
  backupTimer_->start();
}

int Application::shutDown(int code) {
  backupTimer_->stop();
  // Let every queued core operation finish (the last saves) before anything is torn down.
  sync_->stop();
  // An import under way writes its story through the core worker: it ends first.
  importWorker_->stop();
  core_->stop();
  updates_->cancel();
  updateWorker_->stop();
  // The text is safe and the window gone: the close-time backup, for a bounded time. A backup
  // still running then is abandoned with the process; its temporary file never replaces a good
  // archive and is removed by the next backup.
  StoreContext* store = store_.get();
  Files* files = context_.files;
  std::packaged_task<void()> backup([store, files] { rollingBackup(*store, *files); });
  std::future<void> backupDone = backup.get_future();
  std::thread backupThread(std::move(backup));
  if (backupDone.wait_for(kCloseBackupWait) != std::future_status::ready) {
    std::fprintf(stderr, "[backup] the close-time backup did not finish in time\n");
    std::fflush(stderr);
    std::_Exit(code);
  }
  backupThread.join();
  if (restartRequested_ && !startSuccessor(QApplication::arguments().mid(1)))
    std::fprintf(stderr, "[host] the restart could not start a new Velnor\n");
  return code;
}

}  // namespace velnor::host
