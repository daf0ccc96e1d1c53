/*
 * Writes small archives with ZipWriter and inspects them in two ways: rawZipEntries shows the
 * stored fields, ZipReader the content as callers get it. Most tests share the archive from
 * sample(), which has nested folders, a deflated, a stored and an empty file. The others cover
 * dates, damaged or foreign bytes, and a writer used after finish().
 */
#include "core/archive/zip_archive.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

std::string sample() {
  ZipWriter zip(export_testing::kExportTime);
  zip.add("a/b/c.txt", std::string(5000, 'x'));
  zip.add("a/d.txt", "short", ZipWriter::Method::Stored);
  zip.add("top.txt", "");
  return zip.finish();
}

TEST(ZipArchive, FoldersGetTheirEntriesJustBeforeTheirFirstFile) {
  auto entries = export_testing::rawZipEntries(sample());
  EXPECT_EQ(export_testing::names(entries),
            (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "a/d.txt", "top.txt"}));
  // In the ZIP format method 8 is deflate and 0 is stored. The two folder entries come first, so
  // index 2 is the first file.
  EXPECT_EQ(entries[2].method, 8);
  EXPECT_LT(entries[2].compressedSize, 5000u);
  EXPECT_EQ(entries[3].method, 0);
  EXPECT_EQ(entries[3].data, "short");
}

TEST(ZipArchive, ReadsBackWhatWasWritten) {
  ZipReader reader(sample());
  EXPECT_EQ(reader.read("a/b/c.txt"), std::string(5000, 'x'));
  EXPECT_EQ(reader.read("top.txt"), "");
  EXPECT_EQ(reader.read("missing.txt"), std::nullopt);
  auto entries = reader.entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_TRUE(entries[2].deflated);
  EXPECT_EQ(entries[2].size, 5000u);
}

TEST(ZipArchive, DatesEveryEntryInUtcAndClampsBefore1980) {
  for (const auto& e : export_testing::rawZipEntries(sample())) {
    EXPECT_EQ(e.dosTime, export_testing::kExportDosTime) << e.name;
    EXPECT_EQ(e.dosDate, export_testing::kExportDosDate) << e.name;
  }
  uint16_t time, date;
  dosDateTime(parseIso("1975-06-01T10:00:00.000Z"), time, date);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(date, (1 << 5) | 1);
  dosDateTime(parseIso("2000-01-01T23:59:59.999Z"), time, date);
  // DOS times keep seconds in steps of two, so 59 becomes 29; years count from 1980, so 2000
  // becomes 20 below.
  EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
  EXPECT_EQ(date, (20 << 9) | (1 << 5) | 1);
}

TEST(ZipArchive, BytesThatAreNotAnArchiveAreRefused) {
  // The last case keeps the first 60 bytes, which cuts off the directory a ZIP file has at its
  // end.
  for (std::string bytes :
       {std::string(), std::string("not a zip at all"), sample().substr(0, 60)}) {
    try {
      ZipReader reader(bytes);
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "The file is not a ZIP archive.");
    }
  }
}

TEST(ZipArchive, DamagedEntryIsReportedByName) {
  std::string zip = sample();
  auto entries = export_testing::rawZipEntries(zip);
  // Flip a byte inside the stored entry's data: its checksum no longer matches.
  std::size_t at = zip.find("short");
  ASSERT_NE(at, std::string::npos);
  // The entry is stored, so its text stands in the archive unchanged and can be found and altered
  // there.
  zip[at] = 'S';
  ZipReader reader(zip);
  try {
    reader.read("a/d.txt");
    ADD_FAILURE() << "damage went unnoticed";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("The archive entry \"a/d.txt\" is damaged: ", 0), 0u)
        << e.what();
  }
  // Damage to one entry must not stop the others from being read.
  EXPECT_EQ(reader.read("a/b/c.txt"), std::string(5000, 'x'));
}

TEST(ZipArchive, FinishedWriterRefusesMoreEntries) {
  ZipWriter zip(export_testing::kExportTime);
  zip.add("x", "y");
  zip.finish();
  EXPECT_THROW(zip.add("z", "w"), Error);
  EXPECT_THROW(zip.finish(), Error);
}

}  // namespace
}  // namespace velnor
