// Every formatted writer on a 200,000-word story held in memory (125 chapters of eight 200-word
// scenes): with italics in every paragraph and a list in every chapter, beside the same words
// without formatting (the target: 0.5 s each, and at most 1.3 times the unformatted time); and,
// for the PDF, the same story denser in marks, with the sample prose's own emphasis (one word in
// 40 in italics or bold) kept as well.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/clock.h"
#include "core/export/export.h"
#include "core/sample/sample_library.h"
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

const StoryContent& storyOf(Marks marks) {
  static const StoryContent none = story(Marks::None);
  static const StoryContent every = story(Marks::EveryParagraph);
  static const StoryContent dense = story(Marks::Dense);
  return marks == Marks::None ? none : marks == Marks::Dense ? dense : every;
}

void buildOf(benchmark::State& state, ExportFormat format, Marks marks) {
  const StoryContent& c = storyOf(marks);
  ExportOptions options;
  options.authorName = "A. Writer";
  options.stamp = SystemClock::instance().now();
  for (auto _ : state) benchmark::DoNotOptimize(buildStory(format, c, options));
  int64_t words = 0;
  for (const Scene& s : c.scenes) words += static_cast<int64_t>(countWords(*s.content));
  state.counters["words"] = static_cast<double>(words);
}

#define VELNOR_FORMATTED_BENCH(Name, format)                                 \
  void BM_Build##Name##Unformatted200k(benchmark::State& state) {            \
    buildOf(state, format, Marks::None);                                     \
  }                                                                          \
  void BM_Build##Name##Formatted200k(benchmark::State& state) {              \
    buildOf(state, format, Marks::EveryParagraph);                           \
  }                                                                          \
  BENCHMARK(BM_Build##Name##Unformatted200k)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_Build##Name##Formatted200k)->Unit(benchmark::kMillisecond)

VELNOR_FORMATTED_BENCH(Docx, ExportFormat::Docx);
VELNOR_FORMATTED_BENCH(Manuscript, ExportFormat::Manuscript);
VELNOR_FORMATTED_BENCH(Pdf, ExportFormat::Pdf);
VELNOR_FORMATTED_BENCH(Epub, ExportFormat::Epub);
VELNOR_FORMATTED_BENCH(Markdown, ExportFormat::Markdown);
VELNOR_FORMATTED_BENCH(Odt, ExportFormat::Odt);

void BM_BuildPdfDenselyFormatted200k(benchmark::State& state) {
  buildOf(state, ExportFormat::Pdf, Marks::Dense);
}
BENCHMARK(BM_BuildPdfDenselyFormatted200k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
