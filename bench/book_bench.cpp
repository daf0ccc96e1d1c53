// The print book of a story held in memory, 6 × 9 in, hyphenated in English: 100,000, 200,000
// and 400,000 words (the target: 2 s for 200,000, and linear in the length), beside LibreOffice
// converting the 200,000-word story's Word document to PDF, in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/clock.h"
#include "core/export/export.h"
#include "core/sample/sample_library.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// A chapter holds 8 × 200 = 1,600 words, the unit in which story() grows the book.
constexpr int kScenesPerChapter = 8;
constexpr int kWordsPerScene = 200;

StoryContent story(int words) {
  StoryContent c;
  c.story.id = "story";
  c.story.title = "The Long Book";
  c.story.language = "en-US";
  // Whole chapters only: 200,000 words give 125 and 400,000 give 250, while 100,000 / 1,600 rounds
  // down to 62 chapters, or 99,200 words. A request below 1,600 gives no chapters.
  const int chapters = words / (kScenesPerChapter * kWordsPerScene);
  for (int ch = 0; ch < chapters; ++ch) {
    Chapter chapter;
    chapter.id = "ch" + std::to_string(ch);
    chapter.story_id = c.story.id;
    chapter.title = "Chapter " + std::to_string(ch + 1);
    chapter.position = ch;
    c.chapters.push_back(chapter);
    for (int s = 0; s < kScenesPerChapter; ++s) {
      Scene scene;
      scene.id = chapter.id + "-" + std::to_string(s);
      scene.chapter_id = chapter.id;
      scene.story_id = c.story.id;
      scene.position = s;
      // The running scene number is the seed, so no two scenes of a story share one: chapter index
      // 2, scene 3 has seed 19.
      scene.content =
          sampleSceneHtml(static_cast<uint64_t>(ch * kScenesPerChapter + s), kWordsPerScene);
      c.scenes.push_back(scene);
    }
  }
  return c;
}

ExportOptions options() {
  ExportOptions o;
  o.authorName = "A. Writer";
  o.stamp = SystemClock::instance().now();
  return o;
}

void BM_BuildBook6x9(benchmark::State& state) {
  const StoryContent c = story(static_cast<int>(state.range(0)));
  const ExportOptions o = options();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf = buildBook(c, o);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  // Counted from the finished scenes, after the timed loop, because story() rounds the requested
  // length down. Dereferencing content relies on story() having set it for every scene.
  int64_t words = 0;
  for (const Scene& s : c.scenes) words += static_cast<int64_t>(countWords(*s.content));
  state.counters["words"] = static_cast<double>(words);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildBook6x9)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// LibreOffice turning the Word export of the same 200,000 words into a PDF; skipped when it is
// not installed.
void BM_LibreOfficeWordToPdf200k(benchmark::State& state) {
  // The shell's status is nonzero when the command is not found; returning here comes before any
  // directory is made.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const StoryContent c = story(200000);
  auto dir = std::filesystem::temp_directory_path() / "velnor-book-bench";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before soffice reads it.
  std::ofstream((dir / "story.docx").string(), std::ios::binary)
      << buildStory(ExportFormat::Docx, c, options());
  // The profile sits inside the benchmark's own directory, so the user's LibreOffice profile is
  // left alone and remove_all takes this one away with the documents.
  const std::string command = "soffice --headless --norestore -env:UserInstallation=file://" +
                              (dir / "profile").string() + " --convert-to pdf --outdir '" +
                              dir.string() + "' '" + (dir / "story.docx").string() +
                              "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LibreOfficeWordToPdf200k)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
