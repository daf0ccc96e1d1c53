#pragma once
// The engine's spell checking: which dictionaries it loads, and the writer's own words.
//
// The engine reads every dictionary from one folder, fixed before it starts, and offers no call
// to add a word. So the dictionaries the program ships are linked into a folder of the data
// folder ("spelling"), and the writer's words (with those ignored for the session) become one
// more small dictionary there, under a new name each time they change: the engine accepts a
// word any of its dictionaries accepts, and loads a dictionary it has not seen as soon as the
// languages are set again. Making that dictionary takes Qt's converter (qwebengine_convert_dict);
// without it the writer's words are kept but not applied, and the log says so.
//
// prepareSpellingFolder: before the QApplication exists. shippedLanguages and setWords: any
// thread (the core worker calls them). applyToEngine, replaceWord and the context menu: the
// window's thread.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/json.h"

class QWebEngineProfile;
class QWebEngineView;

namespace velnor::host {

// Links each shipped "<tag>.bdic" of `shippedDir` into `folder` (dropping links left from an
// earlier run) and points the engine at `folder`. Returns the tags shipped, sorted.
std::vector<std::string> prepareSpellingFolder(const std::filesystem::path& shippedDir,
                                               const std::filesystem::path& folder);

class SpellingHost {
 public:
  using Publish = std::function<void(const std::string& topic, const Json& payload)>;

  SpellingHost(std::filesystem::path folder, std::vector<std::string> shipped,
               std::string systemLanguage);

  const std::vector<std::string>& shippedLanguages() const { return shipped_; }
  const std::string& systemLanguage() const { return systemLanguage_; }
  bool canAddWords() const { return !converter_.empty(); }

  // Makes the dictionary of `words` (unless they are the ones already made) and returns its
  // tag; empty for no words or when it could not be made.
  std::string setWords(std::vector<std::string> words);

  // Window thread: the engine's switch and languages, from here on.
  void attach(QWebEngineProfile* profile, QWebEngineView* view, Publish publish);
  void applyToEngine(bool enabled, const QStringList& languages);
  void replaceWord(const QString& replacement);

  // Test runs: no native menu opens (it would hold the virtual display's pointer), and the last
  // request is kept for the tests to read. Window thread.
  void keepMenusForTests() { testRun_ = true; }
  Json lastMenuForTests() const { return lastMenu_; }

 private:
  // The engine's context menu: over a misspelt word in editable text the page draws its own
  // (the "spelling.menu" event); anywhere else the engine's standard one shows as before.
  void showContextMenu(const QPoint& pos);

  std::filesystem::path folder_;
  std::vector<std::string> shipped_;
  std::string systemLanguage_;
  std::string converter_;
  std::mutex mutex_;  // guards the word list's state below
  std::vector<std::string> words_;
  std::string wordsTag_;
  int serial_ = 0;
  QWebEngineProfile* profile_ = nullptr;
  QWebEngineView* view_ = nullptr;
  Publish publish_;
  bool testRun_ = false;
  Json lastMenu_ = Json{{"serial", 0}, {"word", ""}, {"editable", false}};
};

}  // namespace velnor::host
