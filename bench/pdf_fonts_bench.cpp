// A 200,000-word story in Polish against the same story without its accents: the PDF's time and
// how many bytes the embedded fonts (and the text drawn in them) add.
#include <benchmark/benchmark.h>

#include <string>

#include "core/export/export.h"

namespace velnor {
namespace {

// Builds the same 200,000-word story twice, once from each column of this table, and times the PDF
// writer on both. Column 0 holds the accented words and column 1 the same words in plain letters,
// so the two stories match word for word and differ only in their characters. The index called
// "which" selects the column all the way from the benchmarks through pdfOf to story.
constexpr const char* kWords[][2] = {
    {"Za\u017c\u00f3\u0142\u0107", "Zazolc"},
    {"g\u0119\u015bl\u0105", "gesla"},
    {"ja\u017a\u0144", "jazn"},
    {"pchn\u0105\u0107", "pchnac"},
    {"w", "w"},
    {"t\u0119", "te"},
    {"\u0142\u00f3d\u017a", "lodz"},
    {"je\u017ca", "jeza"},
    {"lub", "lub"},
    {"o\u015bm", "osm"},
    {"skrzy\u0144", "skrzyn"},
    {"fig.", "fig."},
    {"\u017ar\u00f3d\u0142o", "zrodlo"},
    {"szcz\u0119\u015bcie", "szczescie"},
    {"miasto", "miasto"},
    {"dom", "dom"},
};

StoryContent story(int which) {
  StoryContent c;
  c.story.id = "s";
  c.story.title = kWords[0][which];
  int word = 0;
  // 40 chapters of 10 scenes of 500 words make the 200,000 words.
  for (int ch = 0; ch < 40; ++ch) {
    Chapter chapter;
    chapter.id = "c" + std::to_string(ch);
    chapter.story_id = "s";
    chapter.title = std::string(kWords[ch % 16][which]) + " " + std::to_string(ch + 1);
    chapter.position = ch;
    c.chapters.push_back(chapter);
    for (int sc = 0; sc < 10; ++sc) {
      Scene scene;
      scene.id = chapter.id + "s" + std::to_string(sc);
      scene.chapter_id = chapter.id;
      scene.story_id = "s";
      scene.position = sc;
      std::string html = "<p>";
      for (int i = 0; i < 500; ++i, ++word) {
        // Since 7 and 16 share no factor, each block of 16 words uses every row once, and word /
        // 16 shifts the next block by one: words 0, 1, 2 take rows 0, 7, 14, and word 16 takes row
        // 1. The 16 must equal the number of rows in kWords.
        html += kWords[(word * 7 + word / 16) % 16][which];
        // A paragraph closes after 60 words, so 500 words give eight full paragraphs and a last
        // one of 20.
        html += i % 60 == 59 ? "</p><p>" : " ";
      }
      scene.content = html + "</p>";
      c.scenes.push_back(scene);
    }
  }
  return c;
}

void pdfOf(benchmark::State& state, int which) {
  // Both stories are made on the first call, before the timed loop, and shared by both benchmarks.
  static const StoryContent stories[2] = {story(0), story(1)};
  std::string pdf;
  for (auto _ : state) pdf = buildPdf(stories[which], ExportSettings{}, "A. Writer");
  state.counters["bytes"] = static_cast<double>(pdf.size());
  if (which == 0) {
    std::string plain = buildPdf(stories[1], ExportSettings{}, "A. Writer");
    // The cast comes before the subtraction, so a smaller accented file would show as a negative
    // number and not wrap round.
    state.counters["growth_bytes"] = static_cast<double>(pdf.size()) - plain.size();
  }
}

void BM_PdfPolish200kWords(benchmark::State& state) {
  pdfOf(state, 0);
}
void BM_PdfPlainLatin200kWords(benchmark::State& state) {
  pdfOf(state, 1);
}
BENCHMARK(BM_PdfPolish200kWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfPlainLatin200kWords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velnor
