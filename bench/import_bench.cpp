// Importing a 200,000-word Word document (Velnor's own export of a generated story) as a new
// story, read and written, against a target of one second; and pandoc converting the same file
// to HTML, when pandoc is installed, for comparison. Then hostile manuscripts, each against the
// import's bound of 30 s: Word files made to cost a pass per pair of elements (300,000 field
// starts never closed, runs naming a chain of long style ids), and 1,000,000 chapters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/archive/zip_archive.h"
#include "core/base/clock.h"
#include "core/base/events.h"
#include "core/base/random.h"
#include "core/export/export.h"
#include "core/export/export_service.h"
#include "core/import/manuscript_import.h"
#include "core/platform/files.h"
#include "core/sample/sample_library.h"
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

// ---- hostile manuscripts ----

std::string wordDocument(const std::string& body, const std::string& styles = "") {
  const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  ZipWriter zip(SystemClock::instance().now());
  zip.add("[Content_Types].xml", "<Types/>");
  zip.add("word/document.xml",
          "<w:document xmlns:w=\"" + w + "\"><w:body>" + body + "</w:body></w:document>");
  if (!styles.empty())
    zip.add("word/styles.xml", "<w:styles xmlns:w=\"" + w + "\">" + styles + "</w:styles>");
  return zip.finish();
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 300,000 field starts never closed, each with a result (about 90 KB compressed).
void BM_ReadWordUnclosedFieldStarts(benchmark::State& state) {
  static const std::string bytes = wordDocument(
      "<w:p>" +
      repeated("<w:r><w:fldChar w:fldCharType=\"begin\"/><w:fldChar w:fldCharType=\"separate\"/>"
               "<w:t>a</w:t></w:r>",
               300000) +
      "</w:p>");
  for (auto _ : state)
    benchmark::DoNotOptimize(readManuscript(bytes, ManuscriptFormat::Docx).words());
  state.counters["bound_s"] = 30;
}
BENCHMARK(BM_ReadWordUnclosedFieldStarts)->Unit(benchmark::kMillisecond);

// 300,000 runs of a character style based on fifteen others with ids of 100,000 characters
// (about 60 KB compressed).
void BM_ReadWordLongStyleChain(benchmark::State& state) {
  static const std::string bytes = [] {
    std::string styles = "<w:style w:type=\"character\" w:styleId=\"X\"><w:basedOn w:val=\"" +
                         std::string(100000, 'S') + "0\"/></w:style>";
    for (int i = 0; i < 15; ++i)
      styles += "<w:style w:type=\"character\" w:styleId=\"" + std::string(100000, 'S') +
                std::to_string(i) + "\">" +
                (i < 14 ? "<w:basedOn w:val=\"" + std::string(100000, 'S') + std::to_string(i + 1) +
                              "\"/>"
                        : std::string("<w:rPr><w:b/></w:rPr>")) +
                "</w:style>";
    return wordDocument(
        "<w:p>" +
            repeated("<w:r><w:rPr><w:rStyle w:val=\"X\"/></w:rPr><w:t>a</w:t></w:r>", 300000) +
            "</w:p>",
        styles);
  }();
  for (auto _ : state)
    benchmark::DoNotOptimize(readManuscript(bytes, ManuscriptFormat::Docx).words());
  state.counters["bound_s"] = 30;
}
BENCHMARK(BM_ReadWordLongStyleChain)->Unit(benchmark::kMillisecond);

// 1,000,000 empty level-1 headings (the store names each chapter) and one word, read alone and
// then read and written as a new story.
const std::string& millionChapters() {
  static const std::string bytes =
      wordDocument(repeated("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>", 1000000) +
                   "<w:p><w:r><w:t>word</w:t></w:r></w:p>");
  return bytes;
}

void BM_ReadWordMillionChapters(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(readManuscript(millionChapters(), ManuscriptFormat::Docx).chapters);
}
BENCHMARK(BM_ReadWordMillionChapters)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportWordMillionChapters(benchmark::State& state) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("velnor-import-chapters-bench-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  NullEventSink events;
  {
    StoreContext store(dir / "data", SystemClock::instance(), SecureRandom::instance(), events);
    int64_t chapters = 0;
    for (auto _ : state) {
      ImportedManuscript m = readManuscript(millionChapters(), ManuscriptFormat::Docx);
      chapters = writeManuscript(store, m, std::nullopt, "chapters").chapters;
    }
    state.counters["chapters"] = static_cast<double>(chapters);
    state.counters["bound_s"] = 30;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportWordMillionChapters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace velnor
