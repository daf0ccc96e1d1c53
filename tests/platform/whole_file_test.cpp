// Whole-file writes on a real folder: what is left beside the target, links, permissions, the
// reasons given on failure, and the program's own database files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/platform/files.h"
#include "core/store/database.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no defined order. The list includes subfolders and links,
// so comparing it with the expected names also reveals a stray temporary file.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Returns a marker text when nothing is thrown, so a missing error shows up as a failed
// comparison. Exceptions of types unrelated to Error pass through and fail the test.
std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

// Uses lstat, so a link would report its own mode and not its target's. The mask drops the file
// type bits and keeps the permission, set-id and sticky bits; the zeroed struct makes a failed
// call return 0.
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(WholeFileWrite, ReplacesTheTargetAndLeavesNothingElseInTheFolder) {
  testing::TempDir dir;
  std::string path = (dir.path() / "out.bin").string();
  writeWholeFile(path, "old contents that are longer");
  writeWholeFile(path, std::string("a\0b\xff", 4));
  EXPECT_EQ(readWholeFile(path), std::string("a\0b\xff", 4));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(WholeFileWrite, NeverWritesThroughAPlantedLink) {
  testing::TempDir dir;
  fs::path victim = dir.path() / "victim.txt";
  writeWholeFile(victim.string(), "precious");
  fs::path target = dir.path() / "export.txt";
  // The name the temporary file once had, and the target itself, both made links to the victim.
  fs::create_symlink(victim, dir.path() / "export.txt.velnor-tmp");
  writeWholeFile(target.string(), "first export");
  EXPECT_EQ(readWholeFile(victim.string()), "precious");
  EXPECT_EQ(readWholeFile(target.string()), "first export");

  fs::path linked = dir.path() / "linked.txt";
  fs::create_symlink(victim, linked);
  // The link itself is replaced by a regular file. Opening it for writing would have followed it
  // and overwritten the victim, which the next checks would show.
  writeWholeFile(linked.string(), "second export");
  EXPECT_EQ(readWholeFile(victim.string()), "precious");
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(readWholeFile(linked.string()), "second export");
  // The planted link is still there because the write uses some other temporary name, and that
  // name is gone again once the write has finished.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"export.txt", "export.txt.velnor-tmp",
                                                           "linked.txt", "victim.txt"}));
}

TEST(WholeFileWrite, AnExistingTargetKeepsItsPermissions) {
  testing::TempDir dir;
  fs::path target = dir.path() / "private.txt";
  writeWholeFile(target.string(), "one");
  chmod(target.c_str(), 0600);
  writeWholeFile(target.string(), "two");
  EXPECT_EQ(modeOf(target), 0600u);
  // A second mode tells keeping the permissions apart from always writing with 0600.
  chmod(target.c_str(), 0640);
  writeWholeFile(target.string(), "three");
  EXPECT_EQ(modeOf(target), 0640u);
  EXPECT_EQ(readWholeFile(target.string()), "three");
}

TEST(WholeFileWrite, NamesUpToTheSystemsLimitWork) {
  testing::TempDir dir;
  // The file name, with its four-character extension, has exactly this many bytes, and 255 is the
  // usual limit for one name. Adding the 11 characters of .velnor-tmp to a name of 245 would give
  // 256, so a temporary name cannot simply extend the target's name.
  for (std::size_t length : {245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    fs::path target = dir.path() / (std::string(length - 4, 'n') + ".txt");
    writeWholeFile(target.string(), "long");
    EXPECT_EQ(readWholeFile(target.string()), "long");
  }
}

TEST(WholeFileWrite, FailuresGiveTheRealReasonAndLeaveNothingBehind) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "folder");
  std::string folder = (dir.path() / "folder").string();
  std::string missing = (dir.path() / "no-such-dir" / "x").string();
  EXPECT_EQ(errorOf([&] { writeWholeFile(folder, "x"); }),
            "Cannot write " + folder + ": Is a directory");
  EXPECT_EQ(errorOf([&] { writeWholeFile(missing, "x"); }),
            "Cannot write " + missing + ": No such file or directory");
  // Both places are checked, since a temporary file could have been left beside the folder or
  // inside it.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(namesIn(dir.path() / "folder").empty());
}

TEST(WholeFileWrite, RefusesToWriteOverTheLiveDatabaseOrItsJournalFiles) {
  testing::TempDir dir;
  FakeClock clock(parseIso("2026-03-05T00:00:00.000Z"));
  fs::path dbFile = dir.path() / "velnor.db";
  // The same database is named in several spellings, so comparing path texts would not be enough
  // to recognise it. The two suffixed names are SQLite's write-ahead log and shared-memory files.
  std::vector<std::string> targets = {dbFile.string(), dbFile.string() + "-wal",
                                      dbFile.string() + "-shm",
                                      (dir.path() / "." / "velnor.db").string(),
                                      (dir.path() / "sub" / ".." / "velnor.db").string()};
  // The folder has to exist for the system to resolve sub/.. in the target above.
  fs::create_directory(dir.path() / "sub");
  // Through this link the path has a different folder name but reaches the same file, which takes
  // resolving links to notice.
  fs::create_directory_symlink(dir.path(), dir.path() / "alias");
  targets.push_back((dir.path() / "alias" / "velnor.db").string());
  {
    // The inner block limits the life of the database: writes to its files are refused while it is
    // open and succeed after the block ends.
    Database db(dbFile, clock);
    db.open();
    db.execute("CREATE TABLE kept (x)");
    for (const std::string& target : targets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(errorOf([&] { writeWholeFile(target, "backup bytes"); }),
                "Velnor cannot write over its own library database: " + target +
                    ". Choose another file.");
    }
    // A count gives one row even for an empty table, so this passes as long as the table can still
    // be read after the refused writes.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM kept").step(), true);
    // A file beside it is fine.
    writeWholeFile((dir.path() / "velnor-backup.zip").string(), "zip");
  }
  // Once the database is closed for good, the name is an ordinary file again.
  writeWholeFile(dbFile.string(), "replaced");
  EXPECT_EQ(readWholeFile(dbFile.string()), "replaced");
}

}  // namespace
}  // namespace velnor
