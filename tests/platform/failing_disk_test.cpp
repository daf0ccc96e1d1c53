// Every whole-file write of the program against a disk that fails at one step: the old file is
// left as it was, no temporary file stays behind, and the message gives the system's reason. The
// same write succeeds once the disk is sound again, so each writer does go through the files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "core/backup/backup.h"
#include "core/backup/rolling_backup.h"
#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/editor/recovery_file.h"
#include "core/export/export.h"
#include "core/net/http_transport.h"
#include "core/platform/failing_sqlite.h"
#include "core/platform/file_system.h"
#include "core/platform/files.h"
#include "core/store/manuscript_repository.h"
#include "core/update/update_service.h"
#include "tests/store/store_fixture.h"

namespace velnor {
namespace {

namespace fs = std::filesystem;

// Each file of a folder with its bytes: what a failed write must leave untouched.
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  // A folder that does not exist gives an empty map, the same as an empty one. The update download
  // needs this, as its folder may not be there before the first write.
  std::map<std::string, std::string> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = readWholeFile(e.path().string());
  return out;
}

// A release signed by the real minisign tool, served by a scripted transport in 64 KiB pieces.
struct Release {
  testing::TempDir dir;
  // 204,805 bytes do not divide evenly by 64 KiB: the transport sends three full pieces of 65,536
  // and a last one of 8,197, so the short final piece is covered too.
  std::string pubkey, signature, bytes = std::string(200 * 1024 + 5, 'v');
  Release() {
    fs::path pub = dir.path() / "k.pub", sec = dir.path() / "k.key";
    fs::path file = dir.path() / "velnor_0.2.4_amd64.deb";
    writeWholeFile(file.string(), bytes);
    std::string q = " > /dev/null 2>&1";
    // The -W makes a key without a password, so neither command stops to ask for one. A non-zero
    // status from either throws, and signing is not tried when making the key failed.
    if (std::system(("minisign -G -f -W -p " + pub.string() + " -s " + sec.string() + q).c_str()) ||
        std::system(("minisign -S -s " + sec.string() + " -m " + file.string() + q).c_str()))
      throw std::runtime_error("minisign failed");
    // The two are kept in different forms: the public key file is encoded as base64 as a whole,
    // while the signature stays the plain text of the .minisig file.
    pubkey = base64Encode(readWholeFile(pub.string()));
    signature = readWholeFile(file.string() + ".minisig");
  }
};

class ReleaseTransport : public net::HttpTransport {
 public:
  explicit ReleaseTransport(const Release& r) : release_(r) {}
  net::HttpResult send(const net::HttpRequest& request) override {
    // The URL's ending picks the reply: .json gets the manifest with the signature, and any other
    // address gets the release itself.
    if (request.url.ends_with(".json")) {
      Json manifest{
          {"version", "0.2.4"},
          {"pub_date", "2026-12-15T09:30:00Z"},
          {"platforms",
           {{"linux-x86_64",
             {{"url", "https://updates.invalid/velnor.deb"}, {"signature", release_.signature}}}}}};
      return {net::HttpResponse{200, {}, manifest.dump()}};
    }
    // The full size is announced before the first piece. A false from onChunk ends the transfer as
    // Aborted, which is how a receiver that cannot store a piece stops the download.
    request.onStart(release_.bytes.size());
    for (std::size_t at = 0; at < release_.bytes.size(); at += 64 * 1024)
      if (!request.onChunk(std::string_view(release_.bytes).substr(at, 64 * 1024)))
        return {std::nullopt, net::HttpFailure::Aborted, "aborted"};
    return {net::HttpResponse{200, {}, ""}};
  }

 private:
  // Only a reference, so the release must outlive the transport. The one from
  // FailingDiskTest::release() does, being static.
  const Release& release_;
};

class Launcher : public update::InstallerLauncher {
 public:
  void launch(const fs::path& installer) override {
    // The bytes are read at the moment of launch, so the test can compare what would have been
    // installed even if the file is gone later.
    launched.push_back(readWholeFile(installer.string()));
  }
  std::vector<std::string> launched;
};

// The using declarations stand in the public part because the writers' functions reach clock and
// ctx from outside, through a FailingDiskTest reference.
class FailingDiskTest : public testing::StoreTest {
 public:
  using StoreTest::clock;
  using StoreTest::ctx;
  FailingDiskTest() {
    ctx.manuscript().createStory("North");
    fs::create_directories(out());
  }
  fs::path out() const { return dir.path() / "out"; }
  // Made on first use and then shared, so minisign runs once however many services are built from
  // it.
  static Release& release() {
    static Release r;
    return r;
  }
  Launcher launcher;
};

// One writer: lays down what an earlier run left and names the folder that must keep it.
struct Writer {
  const char* name;
  // Runs once per writer, before the first failure. The folder it returns is the one compared
  // before and after each write.
  std::function<fs::path(FailingDiskTest&)> prepare;
  // Called five times in one test, four times on a failing disk and once on a sound one, so it
  // must be repeatable without a new prepare.
  std::function<void(FailingDiskTest&, Files&)> write;
};

struct FailingDiskCase : FailingDiskTest {
  static fs::path outWith(FailingDiskTest& t, const char* name) {
    writeWholeFile((t.out() / name).string(), "the old file");
    return t.out();
  }
  static const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"export", [](FailingDiskTest& t) { return outWith(t, "North.txt"); },
         [](FailingDiskTest& t, Files& f) {
           StoryContent content;
           content.story.title = "North";
           exportStory(ExportFormat::Txt, content, {}, (t.out() / "North.txt").string(), f);
         }},
        {"backup", [](FailingDiskTest& t) { return outWith(t, "library.zip"); },
         [](FailingDiskTest& t, Files& f) {
           exportBackup(t.ctx, (t.out() / "library.zip").string(), f);
         }},
        {"rolling backup",
         [](FailingDiskTest& t) {
           writeRollingBackup(t.ctx);
           // The hour puts the tested backup later than the one just laid down. The clock then
           // stands still through all the tested writes.
           t.clock.advance(std::chrono::hours(1));
           return backupsFolder(t.ctx);
         },
         [](FailingDiskTest& t, Files& f) { writeRollingBackup(t.ctx, f); }},
        {"recovery file",
         [](FailingDiskTest& t) {
           // The content differs from what the tested write stores. With equal content the sound
           // write would change nothing, and the check that the folder differs would fail.
           RecoveryFile(t.out()).write({{"s1", "Dusk", "<p>kept</p>", 1}});
           return t.out();
         },
         [](FailingDiskTest& t, Files& f) {
           RecoveryFile(t.out(), f).write({{"s1", "Dusk", "<p>newer</p>", 1}});
         }},
        {"update download", [](FailingDiskTest& t) { return t.out() / "updates"; },
         [](FailingDiskTest& t, Files& f) {
           update::UpdateService service({{"https://updates.invalid/latest.json"},
                                          release().pubkey,
                                          "0.2.3",
                                          "linux-x86_64",
                                          t.out() / "updates"},
                                         std::make_shared<ReleaseTransport>(release()), t.launcher,
                                         f);
           // The check goes over the transport and has to succeed even with a step armed, so that
           // the error comes from the download. A failed assertion leaves only this lambda, and
           // the caller then reports that no error was thrown.
           ASSERT_TRUE(service.check());
           service.downloadAndInstall("0.2.4", [](const update::DownloadEvent&) {});
         }},
    };
    return all;
  }
};

TEST_F(FailingDiskCase, AFailureAtAnyStepLeavesTheOldFileAndNoOtherAndGivesTheReason) {
  // Each step has its own error number, so the reason found in the message must be that of the
  // step that failed and not a fixed text.
  const std::pair<FileStep, int> steps[] = {{FileStep::Open, EACCES},
                                            {FileStep::Write, ENOSPC},
                                            {FileStep::Flush, EIO},
                                            {FileStep::Rename, EROFS}};
  for (const Writer& w : writers()) {
    fs::path folder = w.prepare(*this);
    for (auto [step, error] : steps) {
      SCOPED_TRACE(std::string(w.name) + " failing at " + fileStepName(step));
      auto before = contentsOf(folder);
      FailingFiles files;
      files.failAt(step, error);
      try {
        w.write(*this, files);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Io);
        EXPECT_NE(std::string(e.what()).find(std::strerror(error)), std::string::npos) << e.what();
      }
      // Proves that the armed step was reached and the error did not come from elsewhere. It is a
      // lower bound because a writer may try more than once.
      EXPECT_GE(files.failures(), 1);
      EXPECT_EQ(contentsOf(folder), before);
      EXPECT_TRUE(launcher.launched.empty());
    }
    // Sound again, the same write replaces the old file, and only that file changes.
    SCOPED_TRACE(std::string(w.name) + " on a sound disk");
    auto before = contentsOf(folder);
    FailingFiles files;
    w.write(*this, files);
    auto after = contentsOf(folder);
    EXPECT_NE(after, before);
    // A writer may replace its file or add one: the download, for example, takes its folder from
    // no file to one. A second new file would be a leftover.
    EXPECT_LE(after.size(), before.size() + 1);
    for (const auto& [name, bytes] : after) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
  // The list covers the whole test: of the five downloads only the sound one may reach the
  // launcher, and with exactly the bytes of the release.
  EXPECT_EQ(launcher.launched, std::vector<std::string>{release().bytes});
}

TEST_F(FailingDiskTest, ARemovalThatFailsKeepsTheRecoveryFileAndSaysWhy) {
  RecoveryFile(out()).write({{"s1", "Dusk", "<p>kept</p>", 1}});
  FailingFiles files;
  files.failAt(FileStep::Remove, EROFS);
  try {
    RecoveryFile(out(), files).discard();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Read-only file system"), std::string::npos) << e.what();
  }
  // Read through a fresh object on the ordinary files, so the answer comes from the disk and not
  // from anything the failed discard kept in memory.
  EXPECT_EQ(RecoveryFile(out()).read().at(0).content, "<p>kept</p>");
  files.clear();
  RecoveryFile(out(), files).discard();
  EXPECT_TRUE(RecoveryFile(out()).read().empty());
}

TEST_F(FailingDiskTest, TheRecoveryFileGivesUpItsReservedRoomWhenTheDiskIsFull) {
  RecoveryFile file(out());
  file.keepReserve();
  EXPECT_EQ(fs::file_size(out() / kRecoveryReserveName), kRecoveryReserveBytes);
  FailingFiles files;
  // The count of 1 lets just one write fail. The first try uses it up, the reserve is given up,
  // and the second try succeeds, so this call does not throw.
  files.failAt(FileStep::Write, ENOSPC, 1);
  RecoveryFile(out(), files).write({{"s1", "Dusk", "<p>kept</p>", 1}});
  EXPECT_EQ(file.read().at(0).content, "<p>kept</p>");
  EXPECT_FALSE(fs::exists(out() / kRecoveryReserveName));
  // With no room left to give, the failure is the writer's to hear.
  files.failAt(FileStep::Write, ENOSPC, 1);
  EXPECT_THROW(RecoveryFile(out(), files).write({{"s1", "Dusk", "<p>newer</p>", 1}}), Error);
  EXPECT_EQ(file.read().at(0).content, "<p>kept</p>");
}

TEST_F(FailingDiskTest, TheDatabaseFailsAsOnAFullDiskWhileWritesFailAndKeepsWhatItHad) {
  // Process-wide from here on, and transparent while not armed.
  static FailingFiles files;
  installFailingSqliteFiles(files);
  // SQLite keeps using the file methods a connection was opened with. Closing makes the next use
  // open the database again, this time through the installed files.
  ctx.database().close();
  std::string id = ctx.manuscript().createStory("South").id;
  files.failAt(FileStep::Write, ENOSPC);
  try {
    ctx.manuscript().createStory("West");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Database);
    EXPECT_NE(std::string(e.what()).find("database or disk is full"), std::string::npos)
        << e.what();
  }
  files.clear();
  // The failed insert must leave no row behind, and the same title must then be accepted on the
  // same connection once writes work. The three stories are North from the fixture, South and
  // West.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories WHERE title = 'West'"), 0);
  ctx.manuscript().createStory("West");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stories"), 3);
  EXPECT_EQ(scalar("SELECT title FROM stories WHERE id = ?1", {id}), "South");
}

TEST(FailingFiles, FailsOnlyAsOftenAsAskedAndOnlyAtTheArmedStep) {
  testing::TempDir dir;
  std::string path = (dir.path() / "a.txt").string();
  FailingFiles files;
  files.failAt(FileStep::Flush, ENOSPC, 1);
  EXPECT_THROW(writeWholeFile(path, "one", files), Error);
  writeWholeFile(path, "two", files);
  // Replacing a file removes none, so an armed Remove is not met by this write. The count
  // therefore stays at the one failure of the flush.
  files.failAt(FileStep::Remove, ENOSPC);
  writeWholeFile(path, "three", files);
  EXPECT_EQ(readWholeFile(path), "three");
  EXPECT_EQ(files.failures(), 1);
}

}  // namespace
}  // namespace velnor
