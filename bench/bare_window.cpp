// The floor for the start-up benchmark: a bare Qt WebEngine window showing a static page, which
// reports its first paint the same way Velnor's page does.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>

namespace {
class ConsolePage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    std::fprintf(stderr, "[page:log] %s\n", message.toUtf8().constData());
  }
};

// The same host milestones as Velnor's: "[startup] host-<name> <ms since the epoch>".
void hostMark(const char* name) {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "[startup] host-%s %lld\n", name,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}
}  // namespace

int main(int argc, char** argv) {
  hostMark("main");
  QApplication app(argc, argv);
  hostMark("application");
  QWebEngineView view;
  auto* page = new ConsolePage(&view);
  view.setPage(page);
  view.resize(1400, 900);
  view.setHtml(
      "<!doctype html><html><head><title>Floor</title></head><body><h1>Static page</h1>"
      "<script>requestAnimationFrame(() => console.log('[startup] first-paint ' + "
      "performance.now().toFixed(1) + ' ' + performance.timeOrigin.toFixed(1)));</script>"
      "</body></html>");
  view.show();
  hostMark("window");
  return app.exec();
}
