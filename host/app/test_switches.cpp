/*
 * Builds a test run's recording services, all around the same recorder, and a fake clock when a
 * start time is given.
 */
#include "host/app/test_switches.h"

#include "host/services/installer.h"

namespace velnor::host {

TestSwitches::TestSwitches(const std::string& fakeClockStart) {
  if (fakeClockStart.empty()) return;
  const Clock& real = SystemClock::instance();
  TimePoint start = fakeClockStart == "now" ? real.now() : parseIso(fakeClockStart);
  // The offset is the real clock's for the start moment, which may differ from today's under
  // daylight saving time.
  clock_ = std::make_unique<FakeClock>(start, real.utcOffsetMinutes(start));
}

std::unique_ptr<DialogService> TestSwitches::makeDialogs() {
  return std::make_unique<RecordingDialogs>(recorder_);
}

std::unique_ptr<UrlOpener> TestSwitches::makeUrlOpener() {
  return std::make_unique<RecordingUrlOpener>(recorder_);
}

std::unique_ptr<update::InstallerLauncher> TestSwitches::makeInstaller() {
  return std::make_unique<RecordingInstaller>(recorder_);
}

}  // namespace velnor::host
