#pragma once
// What a test run changes in the program, kept apart from the product's wiring. Made only when
// the environment asks for it (VELNOR_RECORD_SERVICES=1): dialogs then answer from a script, and
// every dialog, hand-over to the system's handler, installer hand-over and restart is recorded
// instead of shown or started. With VELNOR_FAKE_CLOCK as well ("now" or an ISO time) the core's
// clock moves only when a test moves it. The bridge's test.* methods reach these
// (host/bridge/methods_test.cpp).
//
// Threads: made, used and destroyed on the window's thread; the clock is read and moved on the
// core worker's. Outlives everything made from it (dialogs, URL opener, installer, the store
// reading the clock).
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/platform/file_system.h"
#include "core/update/update_service.h"
#include "host/services/dialogs.h"
#include "host/services/recording_services.h"

namespace velnor::host {

class TestSwitches {
 public:
  // `fakeClockStart`: empty for the real clock. Throws velnor::Error on a time it cannot read.
  explicit TestSwitches(const std::string& fakeClockStart);

  ServiceRecorder& recorder() { return recorder_; }
  // The core's clock for this run; null when it is the real one.
  FakeClock* clock() { return clock_.get(); }
  // The disk of this run: the real one until test.failFiles makes a chosen step fail. Every
  // whole-file write and the database's own file layer go through it.
  FailingFiles& files() { return files_; }

  std::unique_ptr<DialogService> makeDialogs();
  std::unique_ptr<UrlOpener> makeUrlOpener();
  std::unique_ptr<update::InstallerLauncher> makeInstaller();

  // A restart under test is recorded and only closes the window: a second process would fight
  // the first for the test's debugging port and database.
  void recordRestart() { recorder_.record("restart", ""); }

 private:
  ServiceRecorder recorder_;
  std::unique_ptr<FakeClock> clock_;
  FailingFiles files_;
};

}  // namespace velnor::host
