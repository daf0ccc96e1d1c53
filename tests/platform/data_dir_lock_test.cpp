// The data-folder lock: one holder at a time, released with its holder, waited for with a bound.
#include "core/platform/data_dir_lock.h"

#include <gtest/gtest.h>

#include <future>

#include "store/store_fixture.h"

namespace velnor {
namespace {

using velnor::testing::TempDir;

TEST(DataDirLock, HasOneHolderAtATimeAndPassesOnWhenReleased) {
  TempDir dir;
  auto folder = dir.path() / "data";  // created by the lock
  auto first = DataDirLock::tryAcquire(folder);
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::filesystem::exists(folder / kDataDirLockFileName));
  EXPECT_FALSE(DataDirLock::tryAcquire(folder));
  // Destroying the holder is what frees the folder; while it lives, a second try fails even within
  // the same process.
  first.reset();
  EXPECT_TRUE(DataDirLock::tryAcquire(folder));
}

TEST(DataDirLock, AWaiterGetsTheLockOnceTheHolderLetsGo) {
  TempDir dir;
  auto holder = DataDirLock::tryAcquire(dir.path());
  ASSERT_TRUE(holder);
  std::promise<void> waiting;
  auto result = std::async(std::launch::async, [&] {
    waiting.set_value();
    return DataDirLock::acquire(dir.path(), std::chrono::seconds(60)) != nullptr;
  });
  // The promise shows that the thread is running, not that it already blocks in acquire. Either
  // order passes, since acquire takes a free lock or waits for a held one; the 60 seconds are a
  // ceiling, not a delay.
  waiting.get_future().wait();
  holder.reset();
  EXPECT_TRUE(result.get());
}

TEST(DataDirLock, AWaiterGivesUpAfterItsBound) {
  TempDir dir;
  auto holder = DataDirLock::tryAcquire(dir.path());
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(DataDirLock::acquire(dir.path(), std::chrono::milliseconds(120)));
  // Just the lower bound is checked, so a slow machine cannot fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(120));
}

}  // namespace
}  // namespace velnor
