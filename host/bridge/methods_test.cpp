// The test.* methods: what an end-to-end test may script, read or hold in the program. Registered
// only in a test run (host/app/test_switches.h), never in the product.
#include "host/bridge/methods.h"

#include <QWidget>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "core/backup/rolling_backup.h"
#include "core/base/clock.h"
#include "core/platform/file_system.h"
#include "core/store/sync_store.h"
#include "host/app/test_switches.h"
#include "host/bridge/core_worker.h"
#include "host/bridge/params.h"

namespace velnor::host {
namespace {

FileStep fileStepNamed(const std::string& name) {
  for (FileStep step :
       {FileStep::Open, FileStep::Write, FileStep::Flush, FileStep::Rename, FileStep::Remove})
    if (name == fileStepName(step)) return step;
  throw Error::invalidArgument("No such file step: " + name);
}

}  // namespace

void registerTestMethods(Dispatcher& d, HostContext& ctx, TestSwitches& tests, QWidget& window) {
  ServiceRecorder& recorder = tests.recorder();
  d.onWindow("test.scriptAnswers", [&recorder](const Json& p) {
    recorder.script(p.value("answers", Json::array()));
    return Json(nullptr);
  });
  d.onWindow("test.recorded", [&recorder](const Json&) { return recorder.recorded(); });
  // The window's state; with width and height it is resized first.
  d.onWindow("test.window", [&window](const Json& p) {
    if (p.contains("width") && p.contains("height")) window.resize(p["width"], p["height"]);
    return Json{{"title", window.windowTitle().toStdString()},
                {"objectName", window.objectName().toStdString()},
                {"width", window.width()},
                {"height", window.height()},
                {"minWidth", window.minimumWidth()},
                {"minHeight", window.minimumHeight()},
                {"maxWidth", window.maximumWidth()},
                {"maxHeight", window.maximumHeight()}};
  });

  // Holds the worker a method runs on until test.releaseWorkers, as a long task there would:
  // what waits behind it, and what does not. Window thread only, like the holds list.
  auto holds = std::make_shared<std::vector<std::shared_ptr<std::promise<void>>>>();
  d.onWindow("test.holdWorkerOf", [&d, holds](const Json& p) {
    CoreWorker* worker = d.workerOf(requireString(p, "method"));
    if (!worker) throw Error::invalidArgument("That method runs on no worker");
    auto release = std::make_shared<std::promise<void>>();
    holds->push_back(release);
    std::shared_future<void> released = release->get_future().share();
    worker->post([released] { released.wait(); }, "a test's hold");
    return Json(nullptr);
  });
  d.onWindow("test.releaseWorkers", [holds](const Json&) {
    for (auto& hold : *holds) hold->set_value();
    holds->clear();
    return Json(nullptr);
  });

  if (FakeClock* clock = tests.clock()) {
    // Moves the core's clock; runs on the core thread, where the clock is read.
    d.onCore("test.advanceClock", [clock](const Json& p) {
      clock->advance(std::chrono::milliseconds(p.value("ms", 0LL)));
      return Json(formatIso(clock->now()));
    });
  }
  // A full disk where no small file system can be mounted: every whole-file write, and the
  // database's own writes, fail at a chosen step (see core/platform/failing_sqlite.h).
  // {step, errno} arms the failure (ENOSPC unless told); {} clears it.
  FailingFiles& files = tests.files();
  d.onWindow("test.failFiles", [&files](const Json& p) {
    if (!p.contains("step")) {
      files.clear();
    } else {
      files.failAt(fileStepNamed(requireString(p, "step")), p.value("errno", ENOSPC));
    }
    return Json(files.failures());
  });
  // One rolling backup now, as the hourly timer would write it.
  d.onCore("test.rollingBackup", [&ctx](const Json&) {
    std::optional<std::filesystem::path> path = writeRollingBackup(storeOf(ctx), *ctx.files);
    return path ? Json(path->string()) : Json(nullptr);
  });
  if (ctx.sync) {
    // Shows a sync status without running a cycle (screenshots of every status).
    d.onCore("test.setSyncStatus", [&ctx](const Json& p) {
      storeOf(ctx).sync().setStatus(requireString(p, "status"));
      return Json(nullptr);
    });
  }
}

}  // namespace velnor::host
