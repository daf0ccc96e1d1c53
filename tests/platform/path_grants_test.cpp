/*
 * Covers two separate things: granted paths, which match across different spellings and make
 * require throw a Permission error for a path outside them, and whole-file reads and writes, which
 * keep bytes exact and throw Error when the path cannot be used.
 */
#include "core/platform/path_grants.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/error.h"
#include "core/platform/files.h"

namespace velnor {
namespace {

TEST(PathGrants, AllowsOnlyPathsPickedInADialog) {
  PathGrants grants;
  grants.grant("/home/writer/Novel.docx");
  EXPECT_TRUE(grants.allows("/home/writer/Novel.docx"));
  EXPECT_TRUE(grants.allows("/home/writer/./Novel.docx"));
  EXPECT_FALSE(grants.allows("/home/writer/Other.docx"));
  // Normalised, this is /home/writer2/Novel.docx, which was not granted although the text begins
  // with the granted folder.
  EXPECT_FALSE(grants.allows("/home/writer/../writer2/Novel.docx"));
  EXPECT_FALSE(grants.allows(""));
  try {
    grants.require("/etc/passwd");
    FAIL() << "an ungranted path was allowed";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Permission);
    EXPECT_STREQ(e.what(), "Access to this file was not granted: /etc/passwd");
  }
}

TEST(WholeFiles, WriteReplacesTheFileAndReadGivesTheSameBytesBack) {
  auto dir = std::filesystem::temp_directory_path() / "velnor-files-test";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "out.bin").string();
  // Length 4 keeps the zero byte and the two bytes after it.
  std::string bytes("a\0b\xff", 4);
  // Longer than the second write, so a leftover tail would show in the comparison.
  writeWholeFile(path, "old contents that are longer");
  writeWholeFile(path, bytes);
  EXPECT_EQ(readWholeFile(path), bytes);
  EXPECT_FALSE(std::filesystem::exists(path + ".velnor-tmp"));
  EXPECT_THROW(readWholeFile((dir / "missing").string()), Error);
  EXPECT_THROW(writeWholeFile((dir / "no-such-dir" / "x").string(), "x"), Error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velnor
