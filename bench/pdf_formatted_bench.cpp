// The PDF of a 200,000-word story with italics in every paragraph and a list in every chapter,
// beside the same words without formatting (the target: 0.5 s, and at most 1.3 times the
// unformatted time); and the same story denser in marks, with the sample prose's own emphasis
// (one word in 40 in italics or bold) kept as well.
#include <benchmark/benchmark.h>

#include <string>

#include "core/export/export.h"
#include "core/export/sample_library.h"
#include "core/text/text.h"

namespace velnor {
namespace {

constexpr int kChapters = 125;
constexpr int kScenesPerChapter = 8;
constexpr int kWordsPerScene = 200;

// Every paragraph's first word in italics (the sample prose adds more marks and line breaks).
std::string italicEveryParagraph(const std::string& html) {
  std::string out;
  out.reserve(html.size() + html.size() / 20);
  std::size_t at = 0;
  while (true) {
    std::size_t p = html.find("<p>", at);
    if (p == std::string::npos) break;
    std::size_t space = html.find(' ', p);
    std::size_t end = html.find("</p>", p);
    if (space == std::string::npos || space > end) space = end;
    out.append(html, at, p + 3 - at).append("<em>").append(html, p + 3, space - p - 3);
    out.append("</em>");
    at = space;
  }
  return out.append(html, at);
}

constexpr const char* kList =
    "<ol><li><p>salt in her hands</p></li><li><p>letters from the shore</p><ul><li><p>the old "
    "keeper</p></li></ul></li><li><p>every night</p></li></ol>";

// The same words with no formatting: paragraphs only, a line break as a space.
std::string withoutFormatting(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] != '<') {
      out += html[at++];
      continue;
    }
    std::size_t end = html.find('>', at);
    std::string tag = html.substr(at, end + 1 - at);
    if (tag == "<p>" || tag == "</p>")
      out += tag;
    else if (tag == "<br>")
      out += ' ';
    at = end + 1;
  }
  return out;
}

enum class Marks { None, EveryParagraph, Dense };

StoryContent story(Marks marks) {
  StoryContent c;
  c.story.id = "story";
  c.story.title = "Two Hundred Thousand";
  for (int ch = 0; ch < kChapters; ++ch) {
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
      std::string html =
          sampleSceneHtml(static_cast<uint64_t>(ch * kScenesPerChapter + s), kWordsPerScene);
      if (marks != Marks::Dense) html = withoutFormatting(html);
      if (marks != Marks::None) html = italicEveryParagraph(html) + (s == 0 ? kList : "");
      if (marks == Marks::None && s == 0) html += withoutFormatting(kList);
      scene.content = html;
      c.scenes.push_back(scene);
    }
  }
  return c;
}

void buildPdfOf(benchmark::State& state, Marks marks) {
  const StoryContent c = story(marks);
  for (auto _ : state) benchmark::DoNotOptimize(buildPdf(c, ExportSettings{}, "A. Writer"));
  int64_t words = 0;
  for (const Scene& s : c.scenes) words += countWords(*s.content);
  state.counters["words"] = static_cast<double>(words);
}

void BM_BuildPdfUnformatted200k(benchmark::State& state) {
  buildPdfOf(state, Marks::None);
}
void BM_BuildPdfFormatted200k(benchmark::State& state) {
  buildPdfOf(state, Marks::EveryParagraph);
}
void BM_BuildPdfDenselyFormatted200k(benchmark::State& state) {
  buildPdfOf(state, Marks::Dense);
}
BENCHMARK(BM_BuildPdfUnformatted200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPdfFormatted200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPdfDenselyFormatted200k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
