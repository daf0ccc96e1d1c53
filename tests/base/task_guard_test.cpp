/*
 * Checks how runGuarded reports a task's outcome: a thrown Error gives false and its message in
 * the log, a thrown int gives false and a fixed phrase, and a task that finishes gives true and no
 * line.
 */
#include "core/base/task_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/base/error.h"

namespace velnor {
namespace {

TEST(TaskGuard, AFailingTaskIsLoggedWithItsWorkerAndNeverEscapes) {
  std::vector<std::string> lines;
  auto log = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_FALSE(runGuarded(
      "velnor-sync", "session restore", [] { throw Error::database("file is not a database"); },
      log));
  // An int is no std::exception and carries no text, so it takes a catch-all to stop it.
  EXPECT_FALSE(runGuarded(
      "velnor-core", "a call", [] { throw 42; }, log));
  bool ran = false;
  EXPECT_TRUE(runGuarded(
      "velnor-core", "a save", [&] { ran = true; }, log));
  EXPECT_TRUE(ran);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[worker] velnor-sync: session restore failed: file is not a database",
                       "[worker] velnor-core: a call failed: an unknown failure"}));
}

}  // namespace
}  // namespace velnor
