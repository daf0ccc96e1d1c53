// Semantic versions and RFC 3339 times, as the release manifest uses them.
#include <gtest/gtest.h>

#include "core/update/manifest.h"
#include "core/update/semver.h"
#include "tests/support/deep_json.h"

namespace velnor::update {
namespace {

// Checks version ordering, the time format and manifest reading on literal text, with no server or
// files involved. The tests are independent and mostly walk tables of accepted or refused input.
// Manifest reading brings the other rules together, since a bad version or publication date makes
// the whole manifest fail, and the refusal table ties each fault to a fragment of the error
// message.
TEST(SemVer, OrdersVersionsAsTheStandardSays) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Numeric identifiers compare as numbers, so beta.2 comes before beta.11 although text order
  // would reverse them. A number sorts below a word, as in alpha.1 and alpha.beta, and a longer
  // list wins when the shorter one is its prefix.
  const Case cases[] = {
      {"0.2.4", "0.2.3", 1},
      {"0.2.3", "0.2.3", 0},
      {"0.2.2", "0.2.3", -1},
      {"0.10.0", "0.9.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.2.4-beta.1", "0.2.3", 1},
      {"0.2.3-rc.1", "0.2.3", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"0.2.3+build.7", "0.2.3", 0},
  };
  for (const auto& c : cases) {
    auto a = parseSemVer(c.a), b = parseSemVer(c.b);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    int got = compareSemVer(*a, *b);
    // Reduces the result to its sign, so the comparison may return any magnitude: 5 gives 1 - 0 =
    // 1, and -3 gives 0 - 1 = -1.
    EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
  }
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  // Leading zeros are refused in the core numbers and in numeric pre-release parts, and a hyphen
  // or plus sign must be followed by something.
  for (const char* text : {"", "0.2", "0.2.3.4", "v0.2.4", "01.2.3", "0.2.3-", "0.2.3-01", "0.2.x",
                           "latest", "0.2.3+", "0.2.3-be ta", " 0.2.3"})
    EXPECT_FALSE(parseSemVer(text)) << '"' << text << '"';
}

TEST(Rfc3339, AcceptsValidTimesAndRefusesTheRest) {
  // Second 60 is allowed for leap seconds, 2024 has a 29 February, and the separator may be lower
  // case or a space.
  for (const char* ok :
       {"2026-12-15T09:30:00Z", "2026-12-15t09:30:00z", "2026-12-15T09:30:00.123Z",
        "2026-12-15T09:30:00+01:00", "2024-02-29T23:59:60-05:30", "2026-12-15 09:30:00Z"})
    EXPECT_TRUE(isRfc3339(ok)) << ok;
  // An offset is compulsory, needs its colon and an hour below 24, and a decimal point needs
  // digits after it.
  for (const char* bad : {"", "2026-12-15", "2026-12-15T09:30Z", "2026-13-01T00:00:00Z",
                          "2025-02-29T00:00:00Z", "2026-12-15T24:00:00Z", "2026-12-15T09:30:00",
                          "2026-12-15T09:30:00+0100", "2026-12-15T09:30:00.Z", "yesterday",
                          "2026-12-15T09:30:00Z trailing", "2026-12-15T09:30:00+24:00"})
    EXPECT_FALSE(isRfc3339(bad)) << bad;
}

TEST(Manifest, ReadsThePlatformEntryOrTheTopLevelInstaller) {
  auto m = parseManifest(R"({"version":"0.2.4","notes":"Fixes","pub_date":"2026-12-15T09:30:00Z",
      "platforms":{"linux-x86_64":{"url":"https://x/a.deb","signature":"S"},
                   "windows-x86_64":{"url":"https://x/a.msi","signature":"W"}}})",
                         "linux-x86_64");
  EXPECT_EQ(m.version, "0.2.4");
  EXPECT_EQ(m.notes, "Fixes");
  EXPECT_EQ(m.url, "https://x/a.deb");
  EXPECT_EQ(m.signature, "S");
  // Without a "platforms" object the top-level installer is used, and a missing date is left unset
  // instead of failing.
  auto top = parseManifest(R"({"version":"0.2.4","url":"https://x/b.deb","signature":"T"})",
                           "linux-x86_64");
  EXPECT_EQ(top.url, "https://x/b.deb");
  EXPECT_FALSE(top.pubDate);
}

using velnor::testing::deepMember;

TEST(Manifest, RefusesBrokenManifestsWithAReason) {
  struct Case {
    std::string json;
    const char* reason;
  };
  // The first two rows nest far beyond the limit and must still end in an ordinary error that
  // gives the depth as its reason.
  const Case cases[] = {
      {deepMember(100000), "nested deeper than 128 levels"},
      {deepMember(80000), "nested deeper than 128 levels"},
      {"<html>", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"notes":"x"})", "no \"version\""},
      {R"({"version":"latest","url":"u","signature":"s"})", "not a semantic version"},
      {R"({"version":"0.2.4","pub_date":"15/12/2026","url":"u","signature":"s"})",
       "not an RFC 3339"},
      {R"({"version":"0.2.4","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "no entry for linux-x86_64"},
      {R"({"version":"0.2.4","platforms":{"linux-x86_64":{"url":"u"}}})",
       "no \"signature\" for linux-x86_64"},
      {R"({"version":"0.2.4","platforms":{"linux-x86_64":{"url":7,"signature":"s"}}})", "not text"},
      {R"({"version":"0.2.4","platforms":[]})", "\"platforms\" is not an object"},
  };
  for (const auto& c : cases) {
    try {
      parseManifest(c.json, "linux-x86_64");
      // Only the first 80 characters are printed, as the deeply nested inputs would flood the
      // output.
      ADD_FAILURE() << "accepted " << c.json.substr(0, 80);
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(Manifest, NamesThisPlatform) {
#if defined(__linux__) && defined(__x86_64__)
  // On other platforms the body is empty and the test passes without checking anything.
  EXPECT_EQ(currentPlatformKey(), "linux-x86_64");
#endif
}

}  // namespace
}  // namespace velnor::update
