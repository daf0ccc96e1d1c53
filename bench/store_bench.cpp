// The local store against a generated library of 1,000,000 words in 5,000 scenes
// (10 stories × 50 chapters × 10 scenes of 200 words), as a long-time writer's might be.
//
// Figures to watch: loading the whole library (target 150 ms), one autosave (`updateScene`
// with content and count, then `updateSceneWordCount` in a chapter of 100 scenes; target 3 ms
// median) and creating 1,000 scenes one after another (target 2 s in all).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/store/database.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"

namespace velnor {
namespace {

// Times loading, autosaving and creating scenes in a store filled once and then shared by all
// three benchmarks. Fixture writes the main library from these constants and adds one more story
// with a single chapter of 100 scenes for the autosave. The benchmarks go through the library
// store, while the fixture fills the tables through the repository. Because the store is shared,
// what one benchmark writes stays there for the next, so their order of registration matters.
constexpr int kStories = 10;
constexpr int kChaptersPerStory = 50;
constexpr int kScenesPerChapter = 10;
constexpr int kWordsPerScene = 200;

// Deterministic prose: paragraphs of plain words, so every scene is the same size.
std::string sceneHtml(int seed, int words) {
  static const char* vocabulary[] = {"the",   "night", "train", "rolled",  "through", "empty",
                                     "towns", "while", "Ada",   "counted", "stars",   "and",
                                     "lies",  "she",   "told",  "herself"};
  std::string html = "<p>";
  for (int w = 0; w < words; ++w) {
    // A new paragraph starts every 50 words, so 200 words make four paragraphs.
    if (w > 0 && w % 50 == 0)
      html += "</p><p>";
    else if (w > 0)
      html += ' ';
    // 13 and 16 share no factor, so any 16 words in a row are all different. The seed shifts the
    // starting word: seed 1 begins with entry 7, "while", then entry 4, "through". Seeds 16 apart
    // give the same text.
    html += vocabulary[(seed * 7 + w * 13) % 16];
  }
  html += "</p>";
  return html;
}

struct Fixture {
  std::filesystem::path dir;
  NullEventSink sink;
  std::unique_ptr<StoreContext> ctx;
  std::string autosaveChapter;
  std::vector<std::string> autosaveScenes;
  std::string spareStory;

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velnor-bench-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so tmpl holds the real folder name
    // afterwards. Without a folder nothing can be measured, so failure ends the process.
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    ctx = std::make_unique<StoreContext>(dir, SystemClock::instance(), SecureRandom::instance(),
                                         sink);
    auto& repo = ctx->manuscript();
    auto& db = ctx->database();
    // One transaction round all 5,000 scenes avoids a commit for each write, which would make the
    // set-up far slower.
    db.transaction([&] {
      int seed = 0;
      for (int s = 0; s < kStories; ++s) {
        Story story = repo.createStory("Story " + std::to_string(s), std::string("Literary"));
        for (int c = 0; c < kChaptersPerStory; ++c) {
          Chapter chapter =
              repo.createChapter(story.id, std::nullopt, "Chapter " + std::to_string(c));
          for (int k = 0; k < kScenesPerChapter; ++k) {
            Scene scene = repo.createScene(chapter.id, story.id, "Scene " + std::to_string(k));
            repo.updateScene(scene.id, Json{{"content", sceneHtml(seed++, kWordsPerScene)},
                                            {"word_count", kWordsPerScene}});
          }
          // Runs after the chapter's last scene is written, so that the total can include all ten.
          repo.recalcChapterWordCount(chapter.id);
        }
      }
    });
    // The autosave runs in a chapter of 100 scenes, in a story of its own.
    Story story = repo.createStory("Autosave");
    spareStory = story.id;
    Chapter chapter = repo.createChapter(story.id, std::nullopt, "Long chapter");
    autosaveChapter = chapter.id;
    db.transaction([&] {
      for (int k = 0; k < 100; ++k) {
        Scene scene = repo.createScene(chapter.id, story.id);
        repo.updateScene(scene.id, Json{{"content", sceneHtml(k, kWordsPerScene)},
                                        {"word_count", kWordsPerScene}});
        autosaveScenes.push_back(scene.id);
      }
    });
  }
  ~Fixture() {
    // The store is released before its folder is deleted. The error_code form below keeps a failed
    // deletion from throwing out of the destructor.
    ctx.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Sorts its own copy, so the caller's samples keep their order. With an even number it takes the
// upper of the two middle values: 1, 2, 3, 4 gives 3.
double medianMs(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void BM_LoadStories(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    f.ctx->library().loadStories();
    benchmark::DoNotOptimize(f.ctx->library().scenes().size());
  }
  state.counters["scenes"] = static_cast<double>(f.ctx->library().scenes().size());
}
BENCHMARK(BM_LoadStories)->Unit(benchmark::kMillisecond);

void BM_Autosave(benchmark::State& state) {
  auto& f = fixture();
  auto& lib = f.ctx->library();
  lib.loadStructure(f.spareStory);
  std::vector<double> samples;
  int i = 0;
  for (auto _ : state) {
    const std::string& sceneId = f.autosaveScenes[i % f.autosaveScenes.size()];
    // Runs from 200 to 206 words, and because 100 is not a multiple of 7, a scene's next visit has
    // another count: scene 0 gets 200 words at pass 0 and 202 at pass 100. The save therefore
    // always has something new to write.
    int words = kWordsPerScene + (i % 7);
    std::string html = sceneHtml(i, words);
    // Started after the text is made, so median_ms covers the two store calls alone, while the
    // benchmark's own time also includes making the HTML.
    auto start = std::chrono::steady_clock::now();
    lib.updateScene(sceneId, Json{{"content", html}, {"word_count", words}});
    lib.updateSceneWordCount(sceneId, words);
    samples.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    ++i;
  }
  state.counters["median_ms"] = medianMs(samples);
}
BENCHMARK(BM_Autosave)->Unit(benchmark::kMillisecond);

void BM_Create1000Scenes(benchmark::State& state) {
  auto& f = fixture();
  auto& lib = f.ctx->library();
  lib.loadStructure(f.spareStory);
  for (auto _ : state) {
    state.PauseTiming();
    // Every run fills a new, empty chapter, made while the clock is paused, so earlier scenes do
    // not lengthen it.
    Chapter chapter = lib.createChapter(f.spareStory, std::nullopt, "Fresh");
    state.ResumeTiming();
    for (int k = 0; k < 1000; ++k) lib.createScene(chapter.id, f.spareStory);
  }
}
// One pass already makes 1,000 scenes, and three repetitions show the spread. Registered last, so
// the scenes it leaves behind do not weigh on the other two benchmarks.
BENCHMARK(BM_Create1000Scenes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace velnor
