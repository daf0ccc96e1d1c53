// A story's daily quota and its history from three years of daily writing sessions on this
// device (1,095 days, two sessions a day), the figures the story card, the status row and the
// history view ask the core for. Target: 5 ms or less each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/stats/daily_quota.h"
#include "core/store/database.h"
#include "core/store/key_value_repository.h"
#include "core/store/manuscript_repository.h"
#include "core/store/session_repository.h"
#include "core/store/store_context.h"

namespace velnor {
namespace {

constexpr int kDays = 3 * 365;

struct Fixture {
  std::filesystem::path dir;
  NullEventSink sink;
  FakeClock clock{parseIso("2024-01-01T08:00:00.000Z"), 60};
  std::unique_ptr<StoreContext> ctx;
  Story story;

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    ctx = std::make_unique<StoreContext>(dir, clock, SecureRandom::instance(), sink);
    story = ctx->manuscript().createStory("Long haul");
    ctx->manuscript().updateStory(
        story.id, {{"target_words", 900000}, {"deadline", "2027-12-31"}, {"writing_days", 31}});
    story = *ctx->manuscript().getStory(story.id);
    ctx->database().transaction([&] {
      for (int d = 0; d < kDays; ++d) {
        for (int s = 0; s < 2; ++s) {
          std::string id = ctx->sessions().createWritingSession("scene", story.id);
          ctx->sessions().endWritingSession(id, 300 + d % 400);
          clock.advance(std::chrono::hours(5));
        }
        clock.advance(std::chrono::hours(14));
      }
    });
  }
  ~Fixture() {
    ctx.reset();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Quota(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        storyQuota(f.ctx->sessions(), f.ctx->keyValue(), f.clock, f.story, 500000));
}
BENCHMARK(BM_Quota)->Unit(benchmark::kMillisecond);

void BM_History(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    benchmark::DoNotOptimize(storyHistory(f.ctx->sessions(), f.clock, f.story.id, 500000));
}
BENCHMARK(BM_History)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
