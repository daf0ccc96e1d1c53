// The Word document and the manuscript of a 200,000-word story with italics or bold in every
// paragraph and a list in every chapter, beside the same story with its formatting taken out:
// the target is 0.5 s each, and formatting costing at most 1.3 times the plain story's time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/base/clock.h"
#include "core/export/export.h"
#include "core/export/sample_library.h"

namespace velnor {
namespace {

constexpr int kChapters = 25;
constexpr int kScenesPerChapter = 8;
constexpr int kWordsPerScene = 1000;  // 200,000 words in all

// Every paragraph gets an italic or a bold phrase; the first scene of a chapter ends in a list.
std::string formattedScene(uint64_t seed, bool withList) {
  std::string html = sampleSceneHtml(seed, kWordsPerScene), out;
  bool italic = true;
  std::size_t at = 0;
  for (;;) {
    std::size_t p = html.find("<p>", at);
    if (p == std::string::npos) break;
    std::size_t text = p + 3, end = html.find("</p>", text), space = html.find(' ', text);
    out.append(html, at, text - at);
    at = text;
    if (space < end && html[text] != '<') {
      out += italic ? "<em>" : "<strong>";
      out.append(html, text, space - text);
      out += italic ? "</em>" : "</strong>";
      at = space;
    }
    italic = !italic;
  }
  out.append(html, at, std::string::npos);
  if (withList)
    out +=
        "<ol><li><p>The first of the things she kept</p></li><li><p>the second, <em>folded</em>"
        "</p><ul><li><p>and a third inside it</p></li></ul></li></ol>";
  return out;
}

// The same text without marks or lists.
std::string plainTwin(const std::string& html) {
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      std::size_t close = html.find('>', i);
      std::string tag = html.substr(i, close - i + 1);
      if (tag == "<li>" || tag == "</li>" || tag == "<ol>" || tag == "</ol>" || tag == "<ul>" ||
          tag == "</ul>" || tag == "<em>" || tag == "</em>" || tag == "<strong>" ||
          tag == "</strong>")
        tag.clear();
      out += tag;
      i = close + 1;
    } else {
      out += html[i++];
    }
  }
  return out;
}

struct Stories {
  Stories() {
    for (StoryContent* c : {&formatted, &plain}) {
      c->story.id = "story";
      c->story.title = "Two Hundred Thousand";
    }
    for (int ch = 0; ch < kChapters; ++ch) {
      Chapter chapter;
      chapter.id = "ch" + std::to_string(ch);
      chapter.story_id = "story";
      chapter.title = "Chapter " + std::to_string(ch + 1);
      chapter.position = ch;
      formatted.chapters.push_back(chapter);
      plain.chapters.push_back(chapter);
      for (int sc = 0; sc < kScenesPerChapter; ++sc) {
        Scene scene;
        scene.id = chapter.id + "-" + std::to_string(sc);
        scene.story_id = "story";
        scene.chapter_id = chapter.id;
        scene.position = sc;
        scene.content = formattedScene(static_cast<uint64_t>(ch * 100 + sc), sc == 0);
        formatted.scenes.push_back(scene);
        scene.content = plainTwin(*scene.content);
        plain.scenes.push_back(scene);
      }
    }
  }
  StoryContent formatted, plain;
};

const Stories& stories() {
  static Stories s;
  return s;
}

void BM_Docx200kFormatted(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildDocx(stories().formatted, ExportSettings{}, "A. Writer",
                                       SystemClock::instance().now()));
}
BENCHMARK(BM_Docx200kFormatted)->Unit(benchmark::kMillisecond);

void BM_Docx200kPlain(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        buildDocx(stories().plain, ExportSettings{}, "A. Writer", SystemClock::instance().now()));
}
BENCHMARK(BM_Docx200kPlain)->Unit(benchmark::kMillisecond);

ExportOptions manuscriptOptions() {
  ExportOptions o;
  o.authorName = "A. Writer";
  o.stamp = SystemClock::instance().now();
  return o;
}

void BM_Manuscript200kFormatted(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildManuscript(stories().formatted, manuscriptOptions()));
}
BENCHMARK(BM_Manuscript200kFormatted)->Unit(benchmark::kMillisecond);

void BM_Manuscript200kPlain(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(buildManuscript(stories().plain, manuscriptOptions()));
}
BENCHMARK(BM_Manuscript200kPlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
