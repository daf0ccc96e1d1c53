// Pending rows beyond one push's bound, with the client, engine and adapter against the real
// service on both engines, its body bound made small so the library stays small: the rows go in
// several pushes, each stored once and none a conflict with itself; a cycle cut between pushes
// sends only the rest next time; a new device's first pull of them comes in several pages.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "core/sync/sync_client.h"
#include "server/throwaway_postgres.h"
#include "tests/sync/real_service.h"
#include "tests/sync/sync_fixture.h"

namespace velnor::testing {
namespace {

std::string databaseFor(const std::string& engine) {
  if (engine == "sqlite") return "";
  static server::testing::ThrowawayPostgres cluster;
  static std::atomic<int> counter{0};
  return cluster.freshSchema("bound" + std::to_string(++counter));
}

// The real transport, counting pushes and pull pages; `cutAtPush` makes that push (1-based) fail
// as a lost connection would.
class CountingTransport : public net::HttpTransport {
 public:
  net::HttpResult send(const net::HttpRequest& r) override {
    if (r.url.find(sync::path::kPush) != std::string::npos) {
      ++pushes;
      if (pushes == cutAtPush) return {std::nullopt, net::HttpFailure::Other, "connection reset"};
      const std::string& body = r.body ? *r.body : std::string();
      largestPush = std::max(largestPush, body.size());
      for (size_t at = body.find(kSceneChange); at != std::string::npos;
           at = body.find(kSceneChange, at + 1))
        ++scenesPushed;
    }
    if (r.url.find(sync::path::kPull) != std::string::npos) ++pulls;
    return inner->send(r);
  }
  std::shared_ptr<net::HttpTransport> inner = net::makeCurlTransport();
  int pushes = 0;
  int pulls = 0;
  int cutAtPush = 0;
  size_t largestPush = 0;
  int scenesPushed = 0;
  static constexpr const char* kSceneChange = R"({"table":"scenes")";
};

constexpr size_t kServiceBody = 64 << 10;
constexpr size_t kPushBytes = 16 << 10;
constexpr int kScenes = 60;

struct PushBound : ::testing::TestWithParam<std::string> {
  Service service{databaseFor(GetParam()),
                  {"--max-body-bytes", std::to_string(kServiceBody), "--pull-rows", "25"}};
  std::shared_ptr<CountingTransport> ta = std::make_shared<CountingTransport>();
  std::shared_ptr<CountingTransport> tb = std::make_shared<CountingTransport>();
  Device a{ta, service.url()};
  Device b{tb, service.url()};
  std::string email = "writer@example.com";
  std::vector<std::string> scenes;

  // Device a signed in with an empty library, then kScenes scenes of about a kilobyte waiting.
  void SetUp() override {
    a.ctx.pushBytes = kPushBytes;
    a.account->registerAccount(email, "correct horse battery", "");
    ASSERT_EQ(a.account->login(email, "correct horse battery")["view"], "verify");
    a.account->verifyEmailCode(service.codeFor(email));
    a.controller->authChanged();
    auto& lib = a.store.library();
    auto story = lib.createStory("Harbour");
    auto chapter = lib.createChapter(story.id, std::nullopt, "One");
    std::string text = "<p>" + std::string(1000, 'w') + "</p>";
    for (int i = 0; i < kScenes; ++i) {
      scenes.push_back(lib.createScene(chapter.id, story.id, "S" + std::to_string(i)).id);
      lib.updateScene(scenes.back(), Json{{"content", text}});
    }
    ta->pushes = 0;
  }
  int pending(Device& d) {
    return std::stoi(d.scalar("SELECT count(*) FROM scenes WHERE sync_status <> 'synced'"));
  }
  // How many times each scene is among every change the service holds for the account.
  std::map<std::string, int> heldOnService() {
    sync::SyncClient client(net::makeCurlTransport(), service.url(),
                            [this] { return a.store.sync().accessToken(); });
    std::map<std::string, int> seen;
    for (const auto& c : client.pull("a-third-device", sync::kEpochCheckpoint).changes)
      if (c.table == "scenes") ++seen[c.id];
    return seen;
  }
};

TEST_P(PushBound, RowsBeyondOnePushGoInSeveralEachStoredOnceAndArriveInPages) {
  auto result = a.cycle();
  ASSERT_EQ(result.status, "success");
  EXPECT_GT(ta->pushes, 2);
  EXPECT_LE(ta->largestPush, kPushBytes);
  EXPECT_EQ(pending(a), 0);
  EXPECT_EQ(a.cycle().status, "success");  // nothing of its own comes back as a conflict

  auto held = heldOnService();
  EXPECT_EQ(held.size(), scenes.size());
  for (const auto& id : scenes) EXPECT_EQ(held[id], 1) << id;

  ASSERT_EQ(b.account->login(email, "correct horse battery")["view"], "signedIn");
  b.controller->authChanged();  // its first cycle: a full pull
  EXPECT_GT(tb->pulls, 2);
  for (const auto& id : scenes)
    EXPECT_EQ(b.scalar("SELECT length(content) FROM scenes WHERE id = ?1", {id}), "1007") << id;
}

TEST_P(PushBound, ACycleCutBetweenPushesSendsOnlyTheRestNextTime) {
  ta->cutAtPush = 3;
  EXPECT_NE(a.cycle().status, "success");
  const int left = pending(a);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, kScenes);  // the first two pushes are marked

  ta->cutAtPush = 0;
  ta->scenesPushed = 0;
  ASSERT_EQ(a.cycle().status, "success");
  EXPECT_EQ(ta->scenesPushed, left);
  EXPECT_EQ(pending(a), 0);
  auto held = heldOnService();
  for (const auto& id : scenes) EXPECT_EQ(held[id], 1) << id;
  EXPECT_EQ(a.cycle().status, "success");
}

INSTANTIATE_TEST_SUITE_P(Engines, PushBound, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace velnor::testing
