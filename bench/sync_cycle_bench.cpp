// The application's side of one sync cycle, without the network: 10,000 scenes waiting to be
// pushed, a pull that brings 10,000 scenes from another device, the service's replies canned.
// Counters give each step's share in milliseconds (collect, push, pull, write, acknowledge);
// the whole cycle with the real service is measured by bench/sync_cycle.mjs (target 2 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/sync_store.h"
#include "core/sync/account_service.h"
#include "core/sync/credential_seal.h"
#include "core/sync/key_value_file.h"
#include "core/sync/sync_controller.h"

namespace velnor {
namespace {

using Clk = std::chrono::steady_clock;
// Sizes both directions: this many local scenes wait to be pushed, and the canned pull brings as
// many again.
constexpr int kRows = 10'000;

// Builds 180 words with a space before each but the first, 906 bytes with the paragraph tags. The
// 180 must agree with the word_count given to the scenes on both sides.
std::string sceneText() {
  std::string html = "<p>";
  for (int w = 0; w < 180; ++w) html += w ? " word" : "word";
  return html + "</p>";
}

// Answers the push with no conflict and the pull with a canned list; notes when each came.
class CannedService : public net::HttpTransport {
 public:
  // Takes the reply ready-made, so building and serializing 10,000 scenes stays outside the
  // measured time.
  explicit CannedService(std::string pullReply) : pull_(std::move(pullReply)) {}
  net::HttpResult send(const net::HttpRequest& r) override {
    // The mark is taken on arrival, before the reply is copied, so copying the large pull body
    // counts towards the step after the pull. A URL without "/sync/push" is labelled a pull.
    marks.emplace_back(r.url.find("/sync/push") != std::string::npos ? "push" : "pull", Clk::now());
    net::HttpResponse res;
    res.status = 200;
    res.body = marks.back().first == "push" ? R"({"success":true,"data":{"conflicts":[]}})" : pull_;
    return {res, net::HttpFailure::Other, ""};
  }
  std::vector<std::pair<std::string, Clk::time_point>> marks;

 private:
  std::string pull_;
};

// Lists the story first, then its chapter, then the scenes, so a row's parent comes before it:
// 10,002 changes in all. The peer- ids keep these rows apart from the ones created on this device.
std::string pullReply(const std::string& now) {
  Json changes = Json::array();
  auto row = [&](const char* table, Json data) {
    data["created_at"] = data["updated_at"] = now;
    data["deleted_at"] = nullptr;
    data["sync_status"] = "synced";
    data["server_updated_at"] = now;
    // The id is copied out because the change carries it twice, beside the data and inside it.
    std::string id = data["id"];
    changes.push_back({{"table", table},
                       {"operation", "insert"},
                       {"id", id},
                       {"data", data},
                       {"updated_at", now}});
  };
  row("stories", {{"id", "peer-story"}, {"title", "Elsewhere"}, {"tags", "[]"}, {"archived", 0}});
  row("chapters", {{"id", "peer-chapter"},
                   {"story_id", "peer-story"},
                   {"part_id", nullptr},
                   {"title", "One"},
                   {"position", 0},
                   {"word_count", 0}});
  std::string text = sceneText();
  for (int i = 0; i < kRows; ++i)
    row("scenes", {{"id", "peer-scene-" + std::to_string(i)},
                   {"chapter_id", "peer-chapter"},
                   {"story_id", "peer-story"},
                   {"title", "Scene"},
                   {"content", text},
                   {"position", i},
                   {"word_count", 180}});
  return Json{{"success", true}, {"data", {{"checkpoint", "c1.x.1"}, {"changes", changes}}}}.dump();
}

// Only the call to authChanged runs with the timer on; building the library, reading the marks and
// deleting the folder are paused. The step figures come from timestamps in the log and the canned
// service, not from the benchmark's own timer.
void BM_SyncCycleWithoutNetwork(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "velnor-sync-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so tmpl holds the real folder name only after this
    // call.
    if (!mkdtemp(tmpl.data())) std::abort();
    std::filesystem::path dir = tmpl;
    {
      NullEventSink sink;
      StoreContext store(dir, SystemClock::instance(), SecureRandom::instance(), sink);
      std::string now = nowIso(SystemClock::instance());
      auto service = std::make_shared<CannedService>(pullReply(now));
      // This device's 10,000 scenes, all waiting to be pushed.
      Story story = store.manuscript().createStory("Here");
      Chapter chapter = store.manuscript().createChapter(story.id, std::nullopt, "Here");
      std::string text = sceneText();
      // One transaction around the whole loop keeps the setup from committing 10,000 times over.
      store.database().transaction([&] {
        for (int i = 0; i < kRows; ++i) {
          Scene s = store.manuscript().createScene(chapter.id, story.id, "Scene");
          store.manuscript().updateScene(s.id, Json{{"content", text}, {"word_count", 180}});
        }
      });
      store.library().loadStories();

      sync::KeyValueFile kv(dir / sync::kSyncStateFileName);
      sync::CredentialSealer sealer(std::string(32, 'k'));
      std::vector<std::pair<std::string, Clk::time_point>> lines;
      sync::SyncContext ctx;
      ctx.store = &store;
      ctx.transport = service;
      ctx.baseUrl = "http://127.0.0.1:1";
      ctx.state = &kv;
      // The longest single trip onto the store's thread: what a writer's call may wait behind.
      Clk::duration longestTrip{};
      size_t longestAfter = 0;  // how many log lines came before it: where in the cycle it was
      // Runs the function at once on the calling thread, so a trip measures the work itself and no
      // queueing.
      ctx.runOnStore = [&](const std::function<void()>& fn) {
        auto start = Clk::now();
        fn();
        // Has to come before the maximum is updated, since it compares this trip with the longest
        // one so far.
        if (Clk::now() - start > longestTrip) longestAfter = lines.size();
        longestTrip = std::max(longestTrip, Clk::now() - start);
      };
      ctx.sealer = [&]() -> const sync::CredentialSealer& { return sealer; };
      ctx.log = [&](const std::string& line) { lines.emplace_back(line, Clk::now()); };
      sync::AccountService account(ctx);
      sync::SyncController controller(ctx, account, [](bool) {});
      // The account goes straight into the store, with no sign-in request. The marks read below
      // count on the push being the first request and the pull the second.
      store.sync().setUser(Json{{"id", "u1"}, {"email", "bench@example.org"}});
      store.sync().setTokens("access", "refresh");

      state.ResumeTiming();
      auto t0 = Clk::now();
      controller.authChanged();  // starts the engine, which runs its first cycle
      auto t1 = Clk::now();
      state.PauseTiming();

      // Finds the first log line containing the text, so the wording must match what the sync code
      // logs. A missing line yields the end of the cycle: without "pulled ", after_ms is 0 and
      // apply_ms takes in the rest.
      auto at = [&](const std::string& what) {
        for (const auto& [line, t] : lines)
          if (line.find(what) != std::string::npos) return t;
        return t1;
      };
      auto ms = [](Clk::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
      };
      auto syncing = at("status → syncing");
      auto push = service->marks.at(0).second, pull = service->marks.at(1).second;
      auto pulled = at("pulled ");
      // The four steps follow each other without gaps. With syncing at 2 ms, push at 60, pull at
      // 90, pulled at 300 and the end at 320, they are 58, 30, 210 and 20; cycle_ms is 320, as it
      // also counts the 2 ms before syncing.
      state.counters["collect_ms"] = ms(push - syncing);
      state.counters["push_ms"] = ms(pull - push);
      state.counters["apply_ms"] = ms(pulled - pull);
      state.counters["after_ms"] = ms(t1 - pulled);
      state.counters["cycle_ms"] = ms(t1 - t0);
      state.counters["longest_store_trip_ms"] = ms(longestTrip);
      if (longestAfter > 0)
        state.SetLabel("longest trip after \"" + lines[longestAfter - 1].first.substr(0, 50) +
                       "\"");
      // Shows whether the cycle did its work: 20,000 when the local scenes were acknowledged and
      // the pulled ones written.
      auto q = store.database().query("SELECT COUNT(*) FROM scenes WHERE sync_status = 'synced'");
      state.counters["synced"] = q.step() ? static_cast<double>(q.getInt(0)) : 0;
    }
    // The block above has closed the store by now, so no database file is open in the folder. The
    // error code keeps a failed cleanup from throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.ResumeTiming();
  }
}
// One iteration, because the setup is costly and each pass would overwrite the counters of the one
// before.
BENCHMARK(BM_SyncCycleWithoutNetwork)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
