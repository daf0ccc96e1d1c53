// The EPUB writer on a 200,000-word story held in memory (125 chapters of eight 200-word
// scenes), once with italics or bold in nearly every paragraph and a list in every chapter, and
// once as the same words in plain paragraphs: formatting should cost at most 1.3 times as much.
#include <benchmark/benchmark.h>

#include "core/export/export.h"
#include "core/export/sample_library.h"
#include "core/text/text.h"

namespace velnor {
namespace {

constexpr int kChapters = 125;
constexpr int kScenesPerChapter = 8;
constexpr int kWordsPerScene = 200;

std::string plainParagraphs(const std::string& html) {
  std::string out;
  for (const std::string& p : sceneParagraphs(html)) out += "<p>" + escapeXml(p) + "</p>";
  return out;
}

StoryContent story(bool formatted) {
  StoryContent c;
  c.story.id = "bench";
  c.story.title = "Bench";
  for (int ch = 0; ch < kChapters; ++ch) {
    Chapter chapter;
    chapter.id = "c" + std::to_string(ch);
    chapter.story_id = c.story.id;
    chapter.title = "Chapter " + std::to_string(ch + 1);
    chapter.position = ch;
    c.chapters.push_back(chapter);
    for (int s = 0; s < kScenesPerChapter; ++s) {
      uint64_t seed = static_cast<uint64_t>(ch * kScenesPerChapter + s + 1);
      std::string html = sampleSceneHtml(seed, kWordsPerScene);
      if (s == 0)
        html =
            "<ol><li><p>the first <em>thing</em></p></li><li><p>a second one</p>"
            "<ul><li><p>nested <strong>deep</strong></p></li></ul></li></ol>" +
            html;
      Scene scene;
      scene.id = chapter.id + "s" + std::to_string(s);
      scene.chapter_id = chapter.id;
      scene.story_id = c.story.id;
      scene.position = s;
      scene.content = formatted ? html : plainParagraphs(html);
      c.scenes.push_back(scene);
    }
  }
  return c;
}

ExportOptions benchOptions() {
  ExportOptions o;
  o.authorName = "A. Writer";
  return o;
}

void BM_BuildEpubFormatted200k(benchmark::State& state) {
  static const StoryContent content = story(true);
  for (auto _ : state) benchmark::DoNotOptimize(buildEpub(content, benchOptions()));
}
BENCHMARK(BM_BuildEpubFormatted200k)->Unit(benchmark::kMillisecond);

void BM_BuildEpubPlain200k(benchmark::State& state) {
  static const StoryContent content = story(false);
  for (auto _ : state) benchmark::DoNotOptimize(buildEpub(content, benchOptions()));
}
BENCHMARK(BM_BuildEpubPlain200k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
