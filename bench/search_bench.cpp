// Cross-scene search over one generated story of 1,000,000 words (the command line's generator).
//
// Figures to watch: a query once each scene's plain text is held (target 30 ms at most), for a
// rare word (every scene scanned), a common one (twenty results, early stop) and a miss; and a
// query right after one scene was saved (only that scene's plain text is made again).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/sample/sample_library.h"
#include "core/search/scene_search.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"

namespace velnor {
namespace {

struct SearchFixture {
  std::filesystem::path dir;
  NullEventSink sink;
  std::unique_ptr<StoreContext> ctx;
  SceneSearchIndex index;

  SearchFixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-search-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    ctx = std::make_unique<StoreContext>(dir, SystemClock::instance(), SecureRandom::instance(),
                                         sink);
    generateSampleLibrary(*ctx, SampleLibraryRequest{1000000, 1, 7});
    LibraryStore& lib = ctx->library();
    lib.loadStories();
    lib.setActiveStory(lib.stories().front().id);
    index.search(lib, "warm-up");  // every scene's plain text is made once
  }
  ~SearchFixture() {
    ctx.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

SearchFixture& fixture() {
  static SearchFixture f;
  return f;
}

void runQuery(benchmark::State& state, const char* query) {
  auto& f = fixture();
  std::size_t found = 0;
  for (auto _ : state) found = f.index.search(f.ctx->library(), query).size();
  state.counters["results"] = static_cast<double>(found);
  state.counters["scenes"] = static_cast<double>(f.ctx->library().scenes().size());
}

void BM_SearchMiss(benchmark::State& state) {
  runQuery(state, "zzqx never there");
}
void BM_SearchCommonWord(benchmark::State& state) {
  runQuery(state, "the");
}
void BM_SearchLongPhraseMiss(benchmark::State& state) {
  runQuery(state, "harbour lights over the");
}

void BM_SearchAfterOneSave(benchmark::State& state) {
  auto& f = fixture();
  LibraryStore& lib = f.ctx->library();
  std::string id = lib.scenes().back().id;
  std::string base = lib.scenes().back().content.value_or("");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lib.updateScene(id, Json{{"content", base + "<p>edit " + std::to_string(++n) + "</p>"}});
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.index.search(lib, "zzqx never there"));
  }
}

BENCHMARK(BM_SearchMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLongPhraseMiss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAfterOneSave)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
