// The text rules and the export writers against a generated library of about 1,000,000 words
// in 5,000 scenes (three stories), as a long-time writer's might be: counting a long scene,
// each format for the largest story, and the backup and restore of the whole library.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/backup/backup.h"
#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/export/export.h"
#include "core/export/export_service.h"
#include "core/sample/sample_library.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// The generated library on disk, with one story and one backup archive already loaded from it, so
// that the writers and the restore can be timed without reading the store. The process id in the
// directory name keeps benchmark processes running side by side apart.
struct Library {
  Library() {
    dir = std::filesystem::temp_directory_path() /
          ("velnor-export-bench-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would otherwise mix its data into
    // this library.
    std::filesystem::remove_all(dir);
    store = std::make_unique<StoreContext>(dir / "data", SystemClock::instance(),
                                           SecureRandom::instance(), events);
    generateSampleLibrary(*store, {1000000, 3, 1});
    std::vector<Story> stories = store->manuscript().getStories();
    // The format benchmarks build the story that getStories lists first; front() needs the
    // generator to have written at least one.
    largest = loadStoryContent(*store, stories.front().id);
    backup = buildBackup(readLibrary(*store), SystemClock::instance().now());
  }
  ~Library() {
    // The store goes first, while its files still exist; only then is the directory under it
    // removed.
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  NullEventSink events;
  std::unique_ptr<StoreContext> store;
  StoryContent largest;
  std::string backup;
};

ExportOptions benchOptions(const std::string& author = {}) {
  ExportOptions o;
  o.authorName = author;
  o.stamp = SystemClock::instance().now();
  return o;
}

// The first call pays for generating the whole library and later calls return the same one. As a
// local static it is destroyed at normal program exit, which removes the directory. The two
// long-scene benchmarks never call this, so running them alone generates nothing.
Library& library() {
  static Library lib;
  return lib;
}

void BM_CountWordsLongScene(benchmark::State& state) {
  // The same seed and length as in BM_HtmlToPlainTextLongScene, so the two throughputs are
  // measured on the same text.
  std::string html = sampleSceneHtml(9, 5000);
  for (auto _ : state) benchmark::DoNotOptimize(countWords(html));
  // The bytes of HTML read over all iterations, markup included, from which the library reports
  // bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_CountWordsLongScene);

void BM_HtmlToPlainTextLongScene(benchmark::State& state) {
  std::string html = sampleSceneHtml(9, 5000);
  for (auto _ : state) benchmark::DoNotOptimize(htmlToPlainText(html));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_HtmlToPlainTextLongScene);

void BM_BuildTxt(benchmark::State& state) {
  library();  // generated once, outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(buildTxt(library().largest));
}
BENCHMARK(BM_BuildTxt)->Unit(benchmark::kMillisecond);

void BM_BuildDocx(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        buildDocx(library().largest, ExportSettings{}, "A. Writer", SystemClock::instance().now()));
}
BENCHMARK(BM_BuildDocx)->Unit(benchmark::kMillisecond);

void BM_BuildManuscript(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildManuscript(library().largest, benchOptions("A. Writer")));
}
BENCHMARK(BM_BuildManuscript)->Unit(benchmark::kMillisecond);

void BM_BuildPdf(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildPdf(library().largest, ExportSettings{}, "A. Writer"));
}
BENCHMARK(BM_BuildPdf)->Unit(benchmark::kMillisecond);

void BM_BuildEpub(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildEpub(library().largest, benchOptions()));
}
BENCHMARK(BM_BuildEpub)->Unit(benchmark::kMillisecond);

// The words of the story the format benchmarks build.
double largestWords() {
  double words = 0;
  // Adds up the counts stored with the scenes instead of counting the text again; a scene without
  // a stored count adds 0.
  for (const Scene& s : library().largest.scenes)
    words += static_cast<double>(s.word_count.value_or(0));
  return words;
}

void BM_BuildMarkdown(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildMarkdown(library().largest, benchOptions("A. Writer")));
  state.counters["words"] = largestWords();
}
BENCHMARK(BM_BuildMarkdown)->Unit(benchmark::kMillisecond);

void BM_BuildOdt(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildOdt(library().largest, benchOptions("A. Writer")));
  state.counters["words"] = largestWords();
}
BENCHMARK(BM_BuildOdt)->Unit(benchmark::kMillisecond);

// Times reading the library out of the store as well as building the archive, since both calls are
// inside the loop.
void BM_BackupWholeLibrary(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        buildBackup(readLibrary(*library().store), SystemClock::instance().now()));
}
BENCHMARK(BM_BackupWholeLibrary)->Unit(benchmark::kMillisecond);

// Restoring the whole library into an empty store; the target is about a second.
void BM_RestoreIntoEmptyStore(benchmark::State& state) {
  // Fetched before the loop, so generating the library and building its archive stay out of the
  // restore's time.
  const std::string& archive = library().backup;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration gets its own directory, restore-0, restore-1 and so on, so a restore never
    // meets rows from the one before. They lie under the library's directory, whose removal at
    // exit covers them too.
    auto dir = library().dir / ("restore-" + std::to_string(round++));
    NullEventSink events;
    StoreContext fresh(dir, SystemClock::instance(), SecureRandom::instance(), events);
    // Opened while the clock is stopped, so that only restoreBackup is measured.
    fresh.database().open();
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        restoreBackup(fresh.database(), SystemClock::instance().now(), archive));
    state.PauseTiming();
    // The store object lives until the end of the iteration, so its database is closed explicitly
    // before the files are deleted.
    fresh.database().close();
    std::filesystem::remove_all(dir);
    // The clock must be running again when the iteration ends, because the next one begins by
    // pausing it.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RestoreIntoEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velnor
