/*
 * Checks how a cover image file becomes a base64 data URL and ends up on a story. The first two
 * tests call the pure helpers with literal paths and bytes. The fixture tests write real files
 * under dir, pass them to setCoverFromFile, and read the story back, so each failure case checks
 * both the throw and the untouched cover.
 */
#include "core/library/cover_upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base/error.h"
#include "core/store/library_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

TEST(CoverUpload, TheMediaTypeFollowsTheExtensionInAnyCase) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Only the last dot of the final path component counts: "/covers.jpg/dragon" has no extension,
  // so it gets image/png, as the unlisted .gif does.
  const Case cases[] = {
      {"/covers/dragon.png", "image/png"},      {"/covers/dragon.JPG", "image/jpeg"},
      {"/covers/dragon.jpeg", "image/jpeg"},    {"/covers/dragon.JpEg", "image/jpeg"},
      {"/covers/dragon.WEBP", "image/webp"},    {"/covers/dragon", "image/png"},
      {"/covers.jpg/dragon", "image/png"},      {"C:\\covers\\dragon.Jpg", "image/jpeg"},
      {"/covers/dragon.tar.jpg", "image/jpeg"}, {"/covers/dragon.gif", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(coverMediaType(c.path), c.type) << c.path;
}

TEST(CoverUpload, BuildsADataUrlOfTheWholeFile) {
  // The explicit length 3 keeps the leading zero byte, which would otherwise end the string at
  // once; 00 FF 10 encodes to AP8Q.
  EXPECT_EQ(coverDataUrl("a.webp", std::string("\x00\xff\x10", 3)), "data:image/webp;base64,AP8Q");
  EXPECT_EQ(coverDataUrl("a.png", ""), "data:image/png;base64,");
}

class CoverFileTest : public testing::StoreTest {};

TEST_F(CoverFileTest, StoresTheFileAsTheStorysCover) {
  auto story = ctx.library().createStory("Dragon Song");
  auto file = dir.path() / "Cover.JPG";
  std::ofstream(file, std::ios::binary) << "JPEGDATA";
  std::string url = setCoverFromFile(ctx.library(), story.id, file.string());
  EXPECT_EQ(url, "data:image/jpeg;base64,SlBFR0RBVEE=");
  EXPECT_EQ(ctx.library().findStory(story.id)->cover_image, url);
  // Reads the column directly, so the check doesn't rest on findStory alone.
  EXPECT_EQ(scalar("SELECT cover_image FROM stories WHERE id = ?", {story.id}), url);
}

TEST_F(CoverFileTest, AFileThatCannotBeReadLeavesTheCover) {
  auto story = ctx.library().createStory("Dragon Song");
  // A cover is set first, so a failed call that cleared it would show.
  ctx.library().updateStory(story.id, Json{{"cover_image", "data:image/png;base64,AAAA"}});
  EXPECT_THROW(setCoverFromFile(ctx.library(), story.id, (dir.path() / "missing.png").string()),
               Error);
  EXPECT_EQ(ctx.library().findStory(story.id)->cover_image, "data:image/png;base64,AAAA");
}

TEST_F(CoverFileTest, AFileTooLargeForOnePushLeavesTheCover) {
  auto story = ctx.library().createStory("Dragon Song");
  auto file = dir.path() / "huge.png";
  // resize_file needs an existing file, so an empty one is created first.
  std::ofstream(file, std::ios::binary).close();
  std::filesystem::resize_file(file, kMaxCoverFileBytes + 1);  // sparse: no 32 MB written
  EXPECT_THROW(setCoverFromFile(ctx.library(), story.id, file.string()), Error);
  EXPECT_EQ(ctx.library().findStory(story.id)->cover_image, std::nullopt);
}

}  // namespace
}  // namespace velnor
