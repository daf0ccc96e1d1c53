// The update service against a manifest server on loopback, with installers signed by the real
// minisign tool: what is offered, what is downloaded, and what is refused before anything starts.
#include "core/update/update_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/net/http_transport.h"
#include "core/platform/files.h"
#include "core/update/minisign.h"
#include "store/store_fixture.h"
#include "support/loopback_server.h"

namespace velnor::update {
namespace {

namespace fs = std::filesystem;
using velnor::testing::LoopbackServer;
using velnor::testing::ScriptedReply;
using velnor::testing::TempDir;

// Drives the update service against scripted server replies, and the signature code directly,
// using files signed by the minisign program, which must be on the path. Keys, installer and
// signatures are made once per suite, while each fixture test gets a fresh download folder, server
// and launcher. A typical test publishes a manifest, calls check, which remembers the offer, then
// downloadAndInstall, and looks at the launched bytes and the files left behind. An assertion
// failing in this helper returns only from the helper, so the caller carries on after a failed
// command.
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
}

// A minisign key pair made by the real tool, without a password.
struct KeyPair {
  fs::path pub, sec;
  // The paths go to the shell in single quotes, so spaces are fine but a path must not contain a
  // single quote itself.
  KeyPair(const fs::path& dir, const std::string& name)
      : pub(dir / (name + ".pub")), sec(dir / (name + ".key")) {
    run("minisign -G -f -W -p '" + pub.string() + "' -s '" + sec.string() + "'");
  }
  // The public key as the updater settings hold it: the Base64 of the key file.
  std::string configured() const { return base64Encode(readWholeFile(pub.string())); }
  // Writes the signature beside the file and returns its text. The two formats get different
  // suffixes, so both signatures of one file can exist together. The file's name matters as well
  // as its bytes, because minisign records it in the signature's trusted comment by default.
  std::string sign(const fs::path& file, bool legacy = false) const {
    fs::path sig = file.string() + (legacy ? ".legacy.minisig" : ".minisig");
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + sec.string() + "' -m '" +
        file.string() + "' -x '" + sig.string() + "'");
    return readWholeFile(sig.string());
  }
};

// Stands in for starting an installer by keeping the file's contents. Reading happens during the
// call, so later changes to the file can't alter what a test compares.
class Launcher : public InstallerLauncher {
 public:
  void launch(const fs::path& installer) override {
    launched.push_back(readWholeFile(installer.string()));
  }
  std::vector<std::string> launched;
};

// The static members are costly to make and are only read by the tests. The other members belong
// to one test's fixture object, so launches and downloads don't carry over between tests.
class UpdateServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    key_ = new KeyPair(dir_->path(), "release");
    otherKey_ = new KeyPair(dir_->path(), "stranger");
    // 307217 bytes, which is more than nine steps of 32 KiB and not a whole number of them, so the
    // progress test also meets a short remainder.
    std::string bytes(300 * 1024 + 17, '\0');
    // A fixed pattern starting 7, 138, 18 that repeats every 251 bytes, so each run signs the same
    // contents.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 251);
    installer_ = new std::string(bytes);
    // The version in this name ends up in the signature, and the replay case depends on it.
    fs::path file = dir_->path() / "velnor_0.2.4_amd64.deb";
    writeWholeFile(file.string(), bytes);
    signature_ = new std::string(key_->sign(file));
    legacySignature_ = new std::string(key_->sign(file, true));
    strangerSignature_ = new std::string(otherKey_->sign(file));
    // Signed with the right key but for contents one byte longer, so this signature is well formed
    // and has the expected key id, yet can't match the installer.
    fs::path other = dir_->path() / "other.deb";
    writeWholeFile(other.string(), bytes + "x");
    otherFileSignature_ = new std::string(key_->sign(other));
  }
  static void TearDownTestSuite() {
    delete signature_;
    delete legacySignature_;
    delete strangerSignature_;
    delete otherFileSignature_;
    delete installer_;
    delete key_;
    delete otherKey_;
    delete dir_;
  }

  // Each call builds a service that has no offer yet, with 0.2.3 as the installed version. A test
  // that needs an offer must call check on the same object it installs from.
  UpdateService service() {
    UpdateSettings s{{server_.url("/updater/latest.json")},
                     key_->configured(),
                     "0.2.3",
                     "linux-x86_64",
                     downloads_.path() / "updates"};
    return UpdateService(std::move(s), net::makeCurlTransport(), launcher_);
  }

  // Publishes only the manifest; the installer it points to has to be served separately. Tests
  // call this repeatedly for the same path and rely on the latest reply being the one sent.
  void offer(const std::string& version, const std::string& signature) {
    Json manifest{{"version", version},
                  {"notes", "Smoother autosave"},
                  {"pub_date", "2026-12-15T09:30:00Z"},
                  {"platforms",
                   {{"linux-x86_64",
                     {{"url", server_.url("/files/velnor.deb")}, {"signature", signature}}}}}};
    server_.serve("/updater/latest.json", {200, manifest.dump(), std::nullopt, "application/json"});
  }

  // Folder entries left after a download, by name.
  std::vector<std::string> leftInDownloads() {
    std::vector<std::string> names;
    fs::path dir = downloads_.path() / "updates";
    // A folder that was never created counts as empty, so a test needn't know whether the service
    // got far enough to make it.
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
  }

  static TempDir* dir_;
  static KeyPair* key_;
  static KeyPair* otherKey_;
  static std::string* installer_;
  static std::string* signature_;
  static std::string* legacySignature_;
  static std::string* strangerSignature_;
  static std::string* otherFileSignature_;
  TempDir downloads_;
  LoopbackServer server_;
  Launcher launcher_;
};

// Null until SetUpTestSuite runs, so no folder or key is made during static initialisation.
TempDir* UpdateServiceTest::dir_ = nullptr;
KeyPair* UpdateServiceTest::key_ = nullptr;
KeyPair* UpdateServiceTest::otherKey_ = nullptr;
std::string* UpdateServiceTest::installer_ = nullptr;
std::string* UpdateServiceTest::signature_ = nullptr;
std::string* UpdateServiceTest::legacySignature_ = nullptr;
std::string* UpdateServiceTest::strangerSignature_ = nullptr;
std::string* UpdateServiceTest::otherFileSignature_ = nullptr;

TEST_F(UpdateServiceTest, OffersOnlyANewerVersion) {
  // None of these is newer than 0.2.3: a pre-release sorts below its release, and build metadata
  // after the plus sign doesn't count in the order.
  for (const char* version : {"0.2.2", "0.2.3", "0.2.3-rc.1", "0.2.3+rebuild"}) {
    offer(version, *signature_);
    auto s = service();
    EXPECT_FALSE(s.check()) << version;
  }
  offer("0.2.4", *signature_);
  auto s = service();
  auto found = s.check();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->version, "0.2.4");
  EXPECT_EQ(found->notes, "Smoother autosave");
}

TEST_F(UpdateServiceTest, FetchesNothingWithoutAPublicKey) {
  offer("0.2.4", *signature_);
  // Built by hand because the fixture's helper always passes a key.
  UpdateService s({{server_.url("/updater/latest.json")},
                   "",
                   "0.2.3",
                   "linux-x86_64",
                   downloads_.path() / "updates"},
                  net::makeCurlTransport(), launcher_);
  EXPECT_FALSE(s.enabled());
  EXPECT_FALSE(s.check());
  // A false result alone could also follow a request, so this checks that not even the manifest
  // was asked for.
  EXPECT_TRUE(server_.requestedPaths().empty());
}

TEST_F(UpdateServiceTest, FailsTheCheckOnABrokenManifest) {
  struct Case {
    std::string name;
    ScriptedReply reply;
    std::string reason;
  };
  Json missingPlatform{
      {"version", "0.2.4"},
      {"platforms", {{"windows-x86_64", {{"url", "https://x/a.msi"}, {"signature", "s"}}}}}};
  // The installer is given at the top level here, so no platform entry is needed and the date is
  // the only thing wrong.
  Json badDate{
      {"version", "0.2.4"}, {"pub_date", "last Tuesday"}, {"url", "https://x"}, {"signature", "s"}};
  Json notSemantic{{"version", "0.2.4.1"}, {"url", "https://x"}, {"signature", "s"}};
  // The notes alone fill the limit, so the surrounding JSON pushes the body over it whatever the
  // limit is. The text is otherwise valid JSON, which leaves size as the reason to fail.
  std::string huge =
      R"({"version":"0.2.4","notes":")" + std::string(kMaxManifestBytes, 'a') + "\"}";
  const std::vector<Case> cases = {
      {"not JSON", {200, "<html>Release notes</html>"}, "not JSON"},
      {"huge", {200, huge}, "larger than"},
      {"not semantic", {200, notSemantic.dump()}, "not a semantic version"},
      {"missing platform", {200, missingPlatform.dump()}, "no entry for linux-x86_64"},
      {"invalid pub_date", {200, badDate.dump()}, "not an RFC 3339 time"},
      {"server error", {500, "oops"}, "HTTP 500"},
  };
  for (const auto& c : cases) {
    server_.serve("/updater/latest.json", c.reply);
    auto s = service();
    try {
      s.check();
      // Reached only when check returns normally. It records the failure without leaving the loop,
      // so the other cases still run.
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Error& e) {
      // Matches a fragment, so that each case must fail for its own reason while the rest of the
      // message may change.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST_F(UpdateServiceTest, DownloadsVerifiesAndHandsOverANewerVersion) {
  // Both signature formats have to be accepted for the same installer.
  for (const std::string* signature : {signature_, legacySignature_}) {
    offer("0.2.4", *signature);
    server_.serve("/files/velnor.deb", {200, *installer_});
    // The launcher outlives the iteration; without this the second round would count two launches.
    launcher_.launched.clear();
    auto s = service();
    // Small steps make the 307217 bytes arrive in several progress events. It has to be set before
    // the download starts.
    s.progressStep = 32 * 1024;
    ASSERT_TRUE(s.check());
    std::vector<DownloadEvent> events;
    s.downloadAndInstall("0.2.4", [&](const DownloadEvent& e) { events.push_back(e); });

    // Guards front and back below, and asks for at least a start, one progress event and a finish.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.front().value, installer_->size());
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    std::uint64_t sum = 0;
    // Walks the events between the first and the last. Progress values are increments, not running
    // totals, so their sum must equal the installer's size.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
      sum += events[i].value;
    }
    EXPECT_EQ(sum, installer_->size());
    EXPECT_GT(events.size(), 3u) << "progress arrives in several steps";
    ASSERT_EQ(launcher_.launched.size(), 1u);
    EXPECT_EQ(launcher_.launched[0], *installer_);
    // The file stays after a successful hand-over, since the launcher was given its path. The
    // second round starts with the first round's file in place and must still end with exactly
    // one.
    EXPECT_EQ(leftInDownloads(), std::vector<std::string>{"velnor_0.2.4_update.deb"});
  }
}

TEST_F(UpdateServiceTest, RefusesAnInstallerThatIsNotTheSignedOne) {
  struct Case {
    std::string name;
    std::string signature;
    ScriptedReply installer;
    std::string reason;
    // Only the replay case overrides this; it is both the version offered and the version
    // requested.
    std::string version = "0.2.4";
  };
  std::string tampered = *installer_;
  // Flips one bit and keeps the length, so a size comparison can't catch it.
  tampered[1000] ^= 1;
  // The third value of a reply is the length it announces. Announcing 1000 bytes too few makes
  // libcurl stop at 306217, and that shortened file fails verification. Sending 100000 bytes while
  // announcing 307217 fails as a download, before any signature is considered.
  const std::vector<Case> cases = {
      {"bad signature", *otherFileSignature_, {200, *installer_}, "does not verify"},
      {"tampered bytes", *signature_, {200, tampered}, "does not verify"},
      {"wrong key id", *strangerSignature_, {200, *installer_}, "signed with another key"},
      {"not a signature", "hello", {200, *installer_}, "not valid Base64"},
      {"larger than announced",
       *signature_,
       {200, *installer_, installer_->size() - 1000},
       "does not verify"},
      {"truncated",
       *signature_,
       {200, installer_->substr(0, 100000), installer_->size()},
       "could not be downloaded"},
      {"missing installer", *signature_, {404, "gone"}, "HTTP 404"},
      // A genuine signature of another release, offered under a newer version number.
      {"replayed under another version",
       *signature_,
       {200, *installer_},
       "The installer's signature is for velnor_0.2.4_amd64.deb, not for version 0.9.0",
       "0.9.0"},
  };
  for (const auto& c : cases) {
    offer(c.version, c.signature);
    server_.serve("/files/velnor.deb", c.installer);
    auto s = service();
    // The check succeeds even when the signature is the word "hello", because signatures are
    // examined only when installing.
    ASSERT_TRUE(s.check()) << c.name;
    try {
      s.downloadAndInstall(c.version, [](const DownloadEvent&) {});
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.name << ": " << e.what();
    }
    EXPECT_TRUE(launcher_.launched.empty()) << c.name << ": something was started";
    // The streamed text is evaluated only on failure, when the list has an entry, so front is not
    // called on an empty list.
    EXPECT_TRUE(leftInDownloads().empty()) << c.name << ": left " << leftInDownloads().front();
  }
}

TEST_F(UpdateServiceTest, InstallsOnlyTheOfferedVersion) {
  offer("0.2.4", *signature_);
  // The installer is available and correctly signed, so the refusals below can't be blamed on a
  // missing file.
  server_.serve("/files/velnor.deb", {200, *installer_});
  auto s = service();
  EXPECT_THROW(s.downloadAndInstall("0.2.4", [](const DownloadEvent&) {}), Error)
      << "nothing offered yet";
  ASSERT_TRUE(s.check());
  EXPECT_THROW(s.downloadAndInstall("0.2.5", [](const DownloadEvent&) {}), Error);
  EXPECT_TRUE(launcher_.launched.empty());
}

// A transport that hands over more body than it announced (libcurl itself stops at the announced
// length, so this guard is for any other transport).
class OverlongTransport : public net::HttpTransport {
 public:
  std::string manifest;
  // Tells the two kinds of request apart by the chunk callback: the manifest is fetched without
  // one, the installer with one.
  net::HttpResult send(const net::HttpRequest& request) override {
    net::HttpResult result;
    if (!request.onChunk) {
      result.response = net::HttpResponse{200, {}, manifest};
      return result;
    }
    // Announces 10 bytes and then offers three chunks of 8. The first fits; the second makes 16,
    // where the receiver is expected to return false.
    request.onStart(10);
    for (int i = 0; i < 3; ++i)
      if (!request.onChunk("12345678")) {
        result.failure = net::HttpFailure::Aborted;
        result.message = "stopped";
        return result;
      }
    // Reached only if all 24 bytes were accepted, and reports success so that the transport itself
    // doesn't hide a receiver that failed to stop.
    result.response = net::HttpResponse{200, {}, ""};
    return result;
  }
};

TEST_F(UpdateServiceTest, StopsABodyLongerThanItsAnnouncedLength) {
  // Kept in a shared pointer so the test can fill in the manifest while the service uses the same
  // transport.
  auto transport = std::make_shared<OverlongTransport>();
  transport->manifest =
      Json{{"version", "0.2.4"}, {"url", "https://x/v.deb"}, {"signature", *signature_}}.dump();
  UpdateService s({{"https://x/latest.json"},
                   key_->configured(),
                   "0.2.3",
                   "linux-x86_64",
                   downloads_.path() / "updates"},
                  transport, launcher_);
  ASSERT_TRUE(s.check());
  try {
    s.downloadAndInstall("0.2.4", [](const DownloadEvent&) {});
    ADD_FAILURE() << "no failure";
  } catch (const Error& e) {
    // The whole message is compared, to show that the service reports its own reason and not the
    // transport's "stopped".
    EXPECT_STREQ(e.what(), "The installer is larger than announced (10 bytes)");
  }
  EXPECT_TRUE(launcher_.launched.empty());
  EXPECT_TRUE(leftInDownloads().empty());
}

TEST(Minisign, ALegacySignatureVerifiesOnlyFilesThatFitInMemoryComfortably) {
  TempDir dir;
  KeyPair key(dir.path(), "k");
  fs::path big = dir.path() / "velnor_0.2.4_amd64.deb";
  {
    // The enclosing block closes the stream, so the last byte is written out before the file is
    // signed.
    std::ofstream out(big, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(kMaxLegacySignedBytes));
    out.put('x');  // one byte past the limit, the rest a hole
  }
  MinisignKey k = parseMinisignKey(key.configured());
  try {
    // The legacy signature is genuine, so size is the only ground for refusal.
    verifyMinisignFile(big, key.sign(big, true), k);
    ADD_FAILURE() << "a legacy signature of a large file was read";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Permission);
    EXPECT_NE(std::string(e.what()).find("legacy"), std::string::npos) << e.what();
  }
  // The same large file passes with the current format, and the returned text carries the signed
  // file's name.
  EXPECT_NE(verifyMinisignFile(big, key.sign(big), k).find("file:velnor_0.2.4_amd64.deb"),
            std::string::npos);
}

TEST(Minisign, ReadsTheConfiguredKeyInEachForm) {
  TempDir dir;
  KeyPair key(dir.path(), "k");
  std::string file = readWholeFile(key.pub.string());
  // The key file is a comment line followed by the key line; these two steps cut out the second
  // without its line break.
  std::string keyLine = file.substr(file.find('\n') + 1);
  keyLine = keyLine.substr(0, keyLine.find('\n'));
  auto fromBase64 = parseMinisignKey(key.configured());
  // Base64 writes four characters for each started group of three bytes, so 152 characters are 38
  // groups, a key file of 112 to 114 bytes.
  EXPECT_EQ(key.configured().size(), 152u);
  EXPECT_EQ(parseMinisignKey(file).publicKey, fromBase64.publicKey);
  EXPECT_EQ(parseMinisignKey(keyLine).keyId, fromBase64.keyId);
  EXPECT_NE(file.find(keyIdText(fromBase64.keyId)), std::string::npos) << "the id minisign prints";
  EXPECT_THROW(parseMinisignKey(""), Error);
  // The outer Base64 and the comment line are fine here, but the key line decodes to just three
  // bytes.
  EXPECT_THROW(parseMinisignKey(base64Encode("untrusted comment: x\nAAAA\n")), Error);
}

}  // namespace
}  // namespace velnor::update
