// Splitting and merging in the longest scene a writer is likely to keep: 150,000 words in one
// scene, in a chapter of ten. Each figure is the core operation alone, snapshot, rows, chapter
// total and the library's update included (target 50 ms each); the undo that puts the scene
// back between rounds is not timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/library_store.h"
#include "core/store/store_context.h"
#include "core/structure/scene_split.h"

namespace velnor {
namespace {

constexpr int kWords = 150000;

std::string prose(int words) {
  static const char* vocabulary[] = {"the", "tide",    "turned", "while", "Ada",     "waited", "by",
                                     "the", "harbour", "wall",   "and",   "counted", "ships"};
  std::string html = "<p>";
  for (int w = 0; w < words; ++w) {
    if (w > 0 && w % 60 == 0)
      html += "</p><p>";
    else if (w > 0)
      html += ' ';
    html += vocabulary[(w * 7) % 13];
  }
  return html + "</p>";
}

struct Fixture {
  std::filesystem::path dir;
  NullEventSink sink;
  std::unique_ptr<StoreContext> ctx;
  std::string scene, whole, before, after;

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    ctx = std::make_unique<StoreContext>(dir / "data", SystemClock::instance(),
                                         SecureRandom::instance(), sink);
    LibraryStore& lib = ctx->library();
    std::string story = lib.createStory("Long").id;
    std::string chapter = lib.createChapter(story, std::nullopt, "One").id;
    for (int i = 0; i < 10; ++i) {
      std::string id = lib.createScene(chapter, story, "Scene").id;
      if (i == 0) scene = id;
    }
    whole = prose(kWords);
    size_t middle = whole.find("</p><p>", whole.size() / 2);
    before = whole.substr(0, middle + 4);
    after = whole.substr(middle + 4);
    lib.updateScene(scene, Json{{"content", whole}, {"word_count", kWords}});
    lib.setActiveStory(story);
  }
  ~Fixture() {
    ctx.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SplitLongScene(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::string made = splitScene(*f.ctx, f.scene, f.before, f.after, "");
    state.PauseTiming();
    undoSplit(*f.ctx, f.scene, made, f.whole);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SplitLongScene)->Unit(benchmark::kMillisecond);

void BM_MergeIntoLongScene(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // The scene made here is the one the merge takes back in.
    state.PauseTiming();
    splitScene(*f.ctx, f.scene, f.before, f.after, "");
    state.ResumeTiming();
    MergeResult merged = mergeWithNext(*f.ctx, f.scene);
    benchmark::DoNotOptimize(merged.wordCount);
  }
}
BENCHMARK(BM_MergeIntoLongScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
