// Inputs that once took minutes or gigabytes: the restore of one record with 200,000 keys and
// of a 3,000,000-word library, and the export of a scene holding 3 MB of "<".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/archive/zip_archive.h"
#include "core/backup/backup.h"
#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/json.h"
#include "core/base/random.h"
#include "core/export/export.h"
#include "core/sample/sample_library.h"
#include "core/store/database.h"
#include "core/store/store_context.h"

namespace velnor {
namespace {

// A fresh store in its own folder, removed afterwards.
struct FreshStore {
  // The process id keeps runs in separate processes apart, and the name keeps stores within one
  // process apart. Two live stores with the same name would share a folder, so one must be gone
  // before the next is made.
  explicit FreshStore(const std::string& name)
      : dir(std::filesystem::temp_directory_path() /
            ("velnor-safety-bench-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir);
    store = std::make_unique<StoreContext>(dir, SystemClock::instance(), SecureRandom::instance(),
                                           events);
    // Opening in the constructor puts this work in the paused part of restoreInto, outside the
    // measured time.
    store->database().open();
  }
  ~FreshStore() {
    // Members are destroyed only after this body ends, so without the reset the store would still
    // be alive while its files were deleted.
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  NullEventSink events;
  std::unique_ptr<StoreContext> store;
};

// Times restoreBackup alone: each round gets an empty store, built and torn down while the clock
// is paused. The story count is compared so that a restore that lost data cannot pass as a fast
// one.
void restoreInto(benchmark::State& state, const std::string& archive, const char* name,
                 int64_t expectedStories) {
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<FreshStore>(name);
    state.ResumeTiming();
    RestoreCounts counts =
        restoreBackup(fresh->store->database(), SystemClock::instance().now(), archive);
    if (counts.stories != expectedStories) state.SkipWithError("the restore lost stories");
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["archive_MB"] = static_cast<double>(archive.size()) / (1 << 20);
}

void BM_RestoreRecordWith200000Keys(benchmark::State& state) {
  Json story = Json{{"id", "s1"}, {"title", "Keys"}};
  // The keys k0 to k199999 join id and title, so the single record holds 200,002 keys.
  for (int i = 0; i < 200000; ++i) story["k" + std::to_string(i)] = i;
  ZipWriter zip(SystemClock::instance().now());
  zip.add("stories.json", Json::array({story}).dump());
  restoreInto(state, zip.finish(), "keys", 1);
}
BENCHMARK(BM_RestoreRecordWith200000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Restore3000000WordLibrary(benchmark::State& state) {
  // The static is filled on the first call and kept, so a repeated call does not generate the
  // library again. It is built before the timed loop, and the source store and its folder are gone
  // once the lambda returns.
  static const std::string archive = [] {
    FreshStore source("library");
    generateSampleLibrary(*source.store, {3000000, 5, 1});
    return buildBackup(readLibrary(*source.store), SystemClock::instance().now());
  }();
  // The expected 5 goes with the 5 in the request above, so change them together.
  restoreInto(state, archive, "restore", 5);
}
BENCHMARK(BM_Restore3000000WordLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each format for a story whose one scene is 3 MB of "<" (state.range(0) picks the format).
void BM_ExportSceneOf3MbOfLessThan(benchmark::State& state) {
  StoryContent c;
  c.story.id = "s";
  c.story.title = "Angles";
  Chapter ch;
  ch.id = "c";
  ch.story_id = "s";
  ch.title = "One";
  c.chapters.push_back(ch);
  Scene sc;
  sc.id = "x";
  sc.chapter_id = "c";
  sc.story_id = "s";
  sc.title = "";
  // 3 << 20 is 3,145,728 characters, left unescaped inside one paragraph.
  sc.content = "<p>" + std::string(3 << 20, '<') + "</p>";
  c.scenes.push_back(sc);
  TimePoint now = SystemClock::instance().now();
  static const char* const kNames[] = {"txt", "docx", "manuscript", "epub", "pdf"};
  // The names must keep the order of the switch cases below; index 4, pdf, is the default case.
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(buildTxt(c));
        break;
      case 1:
        benchmark::DoNotOptimize(buildDocx(c, ExportSettings{}, "A", now));
        break;
      case 2:
        benchmark::DoNotOptimize(buildManuscript(c, ExportOptions{{}, "A", {}, {}, {}, {}, now}));
        break;
      case 3:
        benchmark::DoNotOptimize(buildEpub(c, ExportOptions{{}, {}, {}, {}, {}, {}, now}));
        break;
      default:
        benchmark::DoNotOptimize(buildPdf(c, ExportSettings{}, "A"));
    }
  }
}
// A further format needs a name, a case and a higher upper bound here, since the argument indexes
// kNames unchecked.
BENCHMARK(BM_ExportSceneOf3MbOfLessThan)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace velnor
