/*
 * Tests the rolling backups kept in a folder beside the database: which archives stay, that an
 * empty library writes none, and that a failed write leaves the earlier one intact. Archive names
 * carry the clock's time, so a test has to advance the clock between writes to get a new name.
 * checkBackup reads an archive back, and is also tested alone on bytes that are no backup.
 */
#include "core/backup/rolling_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/backup/backup.h"
#include "core/base/error.h"
#include "core/platform/files.h"
#include "core/store/manuscript_repository.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

class RollingBackupTest : public testing::StoreTest {
 protected:
  std::vector<std::string> folderNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(backupsFolder(ctx)))
      names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order. The times in the names make sorted order run from
    // oldest to newest.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RollingBackupTest, KeepsTheFiveNewestBesideTheDatabaseAndNeverTheWritersOwn) {
  ctx.manuscript().createStory("North");
  std::filesystem::create_directories(backupsFolder(ctx));
  // A backup the writer saved here by hand, and what an interrupted run left.
  writeWholeFile((backupsFolder(ctx) / "velnor-backup-2024-03-01.zip").string(), "mine");
  writeWholeFile((backupsFolder(ctx) / ".velnor-backup-2024-03-01T00-00-00Z.zip.partial").string(),
                 "");
  std::vector<std::string> written;
  for (int i = 0; i < 7; ++i) {
    auto path = writeRollingBackup(ctx);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), ctx.databaseFile().parent_path() / "backups");
    written.push_back(path->filename().string());
    clock.advance(std::chrono::hours(1));
  }
  EXPECT_EQ(written.front(), "velnor-backup-2024-03-10T12-00-00Z.zip");
  std::vector<std::string> expected(written.begin() + 2, written.end());
  // Seven hourly runs from 12:00 leave those of 14:00 to 18:00. The writer's file sorts first, as
  // 03-01 comes before 03-10, and the leftover .partial must be gone.
  expected.insert(expected.begin(), "velnor-backup-2024-03-01.zip");
  EXPECT_EQ(folderNames(), expected);
  // Each kept archive restores the library.
  RestoreCounts read = checkBackup(readWholeFile((backupsFolder(ctx) / written.back()).string()));
  EXPECT_EQ(read.stories, 1);
}

TEST_F(RollingBackupTest, AnEmptyLibraryWritesNothing) {
  EXPECT_FALSE(writeRollingBackup(ctx));
  EXPECT_FALSE(std::filesystem::exists(backupsFolder(ctx)));
}

TEST_F(RollingBackupTest, AFailedWriteLeavesTheGoodArchivesAsTheyWere) {
  ctx.manuscript().createStory("North");
  auto good = writeRollingBackup(ctx);
  ASSERT_TRUE(good);
  std::string goodBytes = readWholeFile(good->string());
  // The next name is taken by a folder: the rename fails after the archive was checked.
  clock.advance(std::chrono::hours(1));
  // The clock stands still from here to the write, so this is the very name the write will pick.
  std::filesystem::create_directories(backupsFolder(ctx) / rollingBackupFileName(clock.now()) /
                                      "x");
  EXPECT_ANY_THROW(writeRollingBackup(ctx));
  EXPECT_EQ(readWholeFile(good->string()), goodBytes);
  for (const std::string& name : folderNames()) EXPECT_EQ(name.find(".partial"), std::string::npos);
}

TEST(CheckBackup, RefusesWhatIsNotAWholeBackup) {
  // The second case starts with a zip entry's signature, so looking at the first bytes alone would
  // not refuse it.
  const std::string cases[] = {"", "PK\x03\x04 truncated", "not a zip at all"};
  for (const std::string& bytes : cases) EXPECT_THROW(checkBackup(bytes), Error) << bytes;
}

}  // namespace
}  // namespace velnor
