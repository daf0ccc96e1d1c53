// Importing a 200,000-word Word document (Velnor's own export of a generated story) as a new
// story, read and written, against a target of one second; and pandoc converting the same file
// to HTML, when pandoc is installed, for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/export/export.h"
#include "core/export/export_service.h"
#include "core/export/sample_library.h"
#include "core/import/manuscript_import.h"
#include "core/platform/files.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"

namespace velnor {
namespace {

struct WordFile {
  WordFile() {
    dir = std::filesystem::temp_directory_path() /
          ("velnor-import-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    store = std::make_unique<StoreContext>(dir / "data", SystemClock::instance(),
                                           SecureRandom::instance(), events);
    generateSampleLibrary(*store, {200000, 1, 1});
    StoryContent content = loadStoryContent(*store, store->manuscript().getStories().front().id);
    bytes = buildDocx(content, ExportSettings{}, "Author", SystemClock::instance().now());
    path = (dir / "manuscript.docx").string();
    writeWholeFile(path, bytes);
  }
  ~WordFile() {
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  NullEventSink events;
  std::unique_ptr<StoreContext> store;
  std::string bytes;
  std::string path;
};

WordFile& wordFile() {
  static WordFile file;
  return file;
}

// Read and written in one transaction, as the library's "Import…" does (a new story each time).
void BM_ImportWord200kWords(benchmark::State& state) {
  WordFile& f = wordFile();
  int64_t words = 0;
  for (auto _ : state) {
    ImportedManuscript m = readManuscript(readWholeFile(f.path), ManuscriptFormat::Docx);
    words = writeManuscript(*f.store, m, std::nullopt, "manuscript").words;
  }
  state.counters["words"] = static_cast<double>(words);
  state.counters["target_s"] = 1.0;
}
BENCHMARK(BM_ImportWord200kWords)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWord200kWords(benchmark::State& state) {
  WordFile& f = wordFile();
  for (auto _ : state)
    benchmark::DoNotOptimize(readManuscript(f.bytes, ManuscriptFormat::Docx).words());
}
BENCHMARK(BM_ReadWord200kWords)->Unit(benchmark::kMillisecond);

// The same file through pandoc to HTML (a process per run), for comparison only.
void BM_PandocWord200kWordsToHtml(benchmark::State& state) {
  if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
    state.SkipWithError("pandoc is not installed");
    return;
  }
  WordFile& f = wordFile();
  std::string command = "pandoc '" + f.path + "' -t html -o /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("pandoc failed");
}
BENCHMARK(BM_PandocWord200kWordsToHtml)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace velnor
