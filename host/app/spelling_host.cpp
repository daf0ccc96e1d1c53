/*
 * Fills the folder the web engine reads its dictionaries from, and turns the writer's words into a
 * generated dictionary there. prepareSpellingFolder must run before the engine starts, since it
 * passes the folder on through an environment variable. Later, setWords returns a tag that takes
 * effect once it is among the languages given to applyToEngine. A mutex covers the word state;
 * what attach sets has no lock and stays on one thread.
 */
#include "host/app/spelling_host.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QProcess>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

namespace velnor::host {
namespace fs = std::filesystem;
namespace {

// The generated dictionary's names; nothing shipped starts so.
constexpr const char* kWordsPrefix = "xx-velnor-words-";

// Tries Qt's own libexec folder first, then a fixed path; an empty result makes setWords skip the
// conversion.
std::string findConverter() {
  QString libexec = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
  for (const QString& dir : {libexec, QStringLiteral("/usr/lib/qt6/libexec")}) {
    QFileInfo tool(dir + "/qwebengine_convert_dict");
    if (tool.isExecutable()) return tool.absoluteFilePath().toStdString();
  }
  return {};
}

// Searching backwards from position 0 can match only at the start: "xx-velnor-words-3.bdic"
// passes, "en-GB.bdic" does not.
bool isGenerated(const fs::path& p) {
  return p.filename().string().rfind(kWordsPrefix, 0) == 0;
}

}  // namespace

std::vector<std::string> prepareSpellingFolder(const fs::path& shippedDir, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Links and dictionaries of an earlier run go: the shipped set may have changed since.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // Generated dictionaries go too, as their numbering starts again at 1 in each run. Removing a
    // link leaves the shipped file in place.
    if (entry.path().extension() == ".bdic" || entry.path().extension() == ".dic" ||
        entry.path().extension() == ".aff")
      fs::remove(entry.path(), ec);
  }
  std::vector<std::string> tags;
  // A shipped folder that cannot be opened gives an empty loop, so no tags, not an exception.
  for (const auto& entry : fs::directory_iterator(shippedDir, ec)) {
    if (entry.path().extension() != ".bdic" || isGenerated(entry.path())) continue;
    fs::path link = folder / entry.path().filename();
    std::error_code linkError;
    // The target is absolute because a relative one would be resolved from the link's own folder.
    // Where links cannot be made, a copy stands in.
    fs::create_symlink(fs::absolute(entry.path()), link, linkError);
    if (linkError) fs::copy_file(entry.path(), link, fs::copy_options::overwrite_existing, ec);
    tags.push_back(entry.path().stem().string());
  }
  std::sort(tags.begin(), tags.end());
  qputenv("QTWEBENGINE_DICTIONARIES_PATH", QByteArray::fromStdString(folder.string()));
  return tags;
}

SpellingHost::SpellingHost(fs::path folder, std::vector<std::string> shipped,
                           std::string systemLanguage)
    : folder_(std::move(folder)),
      shipped_(std::move(shipped)),
      systemLanguage_(std::move(systemLanguage)),
      converter_(findConverter()) {
  if (converter_.empty())
    std::fprintf(stderr,
                 "[spelling] qwebengine_convert_dict not found: the personal dictionary is kept "
                 "but not applied\n");
}

std::string SpellingHost::setWords(std::vector<std::string> words) {
  // Sorted and without duplicates, "b, a, b" and "a, b" compare equal and cause no second
  // conversion.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::lock_guard<std::mutex> lock(mutex_);
  if (words == words_) return wordsTag_;
  words_ = words;
  // The engine reads the earlier dictionary until the languages are set again; it goes then.
  std::error_code ec;
  // The tag is emptied first, so each early return below reports that no dictionary is in force.
  const std::string earlier = std::exchange(wordsTag_, std::string());
  if (!earlier.empty()) fs::remove(folder_ / (earlier + ".bdic"), ec);
  if (words.empty() || converter_.empty()) return wordsTag_;

  // The converter refuses a list of one word, so one the writer will not type stands beside.
  const fs::path source = folder_ / "words";
  {
    // The inner block closes both streams, so their text is on disk before the converter reads it.
    std::ofstream aff(fs::path(source).replace_extension(".aff"), std::ios::trunc);
    aff << "SET UTF-8\n";
    std::ofstream dic(fs::path(source).replace_extension(".dic"), std::ios::trunc);
    // The first line of a .dic file is its word count: two words give 3 with the added one.
    dic << words.size() + 1 << "\nxxvelnorxxwordsxx\n";
    for (const std::string& w : words) dic << w << "\n";
  }
  // A failed conversion uses up its number too, so no name comes back within a run.
  std::string tag = kWordsPrefix + std::to_string(++serial_);
  QProcess convert;
  convert.setProcessChannelMode(QProcess::MergedChannels);
  convert.start(QString::fromStdString(converter_),
                {QString::fromStdString(fs::path(source).replace_extension(".dic").string()),
                 QString::fromStdString((folder_ / (tag + ".bdic")).string())});
  // False when the converter did not start or ran past 30 seconds. The mutex stays held meanwhile,
  // so another setWords call waits.
  if (!convert.waitForFinished(30000) || convert.exitCode() != 0) {
    std::fprintf(stderr, "[spelling] the personal dictionary could not be made: %s\n",
                 convert.readAll().trimmed().toStdString().c_str());
    return wordsTag_;
  }
  wordsTag_ = tag;
  return wordsTag_;
}

void SpellingHost::attach(QWebEngineProfile* profile, QWebEngineView* view, Publish publish) {
  profile_ = profile;
  view_ = view;
  publish_ = std::move(publish);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The connection ends with the view, but the lambda holds a bare `this`: this object must live
  // as long as the view can ask for menus.
  QObject::connect(view_, &QWidget::customContextMenuRequested, view_,
                   [this](const QPoint& pos) { showContextMenu(pos); });
}

void SpellingHost::applyToEngine(bool enabled, const QStringList& languages) {
  if (!profile_) return;
  profile_->setSpellCheckEnabled(enabled && !languages.isEmpty());
  // A new word tag makes the lists differ, say "en-GB, xx-velnor-words-1" against "en-GB,
  // xx-velnor-words-2", and so gets the new dictionary loaded.
  if (enabled && !languages.isEmpty() && profile_->spellCheckLanguages() != languages)
    profile_->setSpellCheckLanguages(languages);
}

void SpellingHost::replaceWord(const QString& replacement) {
  if (view_ && view_->page()) view_->page()->replaceMisspelledWord(replacement);
}

void SpellingHost::showContextMenu(const QPoint& pos) {
  QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
  if (testRun_ && request) {
    // The rising serial lets a test tell a second request on the same word from the first.
    lastMenu_ = Json{{"serial", lastMenu_["serial"].get<int>() + 1},
                     {"word", request->misspelledWord().toStdString()},
                     {"editable", request->isContentEditable()}};
  }
  if (request && request->isContentEditable() && !request->misspelledWord().isEmpty()) {
    Json suggestions = Json::array();
    for (const QString& s : request->spellCheckerSuggestions())
      suggestions.push_back(s.toStdString());
    // The page's coordinates are CSS pixels; the view's are the widget's.
    const double zoom = view_->zoomFactor() > 0 ? view_->zoomFactor() : 1.0;
    // At zoom 1.5, a click at x = 300 is sent as 200.
    publish_("spelling.menu", Json{{"x", pos.x() / zoom},
                                   {"y", pos.y() / zoom},
                                   {"word", request->misspelledWord().toStdString()},
                                   {"suggestions", std::move(suggestions)}});
    return;
  }
  if (testRun_) return;
  QMenu* menu = view_->createStandardContextMenu();
  // popup() returns at once, so the menu has to free itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(view_->mapToGlobal(pos));
}

}  // namespace velnor::host
