// spelling.*: the dictionaries shipped, applying the writer's choices for the open story, and
// replacing a misspelt word from the page's context menu. The choice of languages is the core's
// rule (core/editor/spelling.h); the engine itself is set on the window's thread.
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include "core/editor/spelling.h"
#include "core/store/library_store.h"
#include "core/store/settings_store.h"
#include "host/app/spelling_host.h"
#include "host/bridge/methods.h"
#include "host/bridge/params.h"

namespace velnor::host {

void registerSpellingMethods(Dispatcher& d, HostContext& ctx, QWidget& window) {
  d.onCore("spelling.dictionaries", [&ctx](const Json&) {
    SpellingHost& spelling = *ctx.spelling;
    return Json{{"languages", spelling.shippedLanguages()},
                {"canAddWords", spelling.canAddWords()}};
  });

  // {storyId: text or null, ignored: [words ignored for this session]} → {languages, enabled}.
  d.onCore("spelling.apply", [&ctx, &window](const Json& p) {
    SpellingHost& spelling = *ctx.spelling;
    StoreContext& store = storeOf(ctx);
    std::string storyLanguage;
    if (auto id = p.find("storyId"); id != p.end() && id->is_string()) {
      if (const Story* story = store.library().findStory(id->get<std::string>()))
        storyLanguage = story->language;
    }
    AppSettings settings = store.settings().current();
    std::vector<std::string> languages =
        spellingLanguagesFor(storyLanguage, settings.spellcheck_languages,
                             spelling.shippedLanguages(), spelling.systemLanguage());
    std::vector<std::string> words = settings.personal_dictionary;
    if (auto ignored = p.find("ignored"); ignored != p.end() && ignored->is_array()) {
      for (const Json& w : *ignored) {
        if (w.is_string() && isDictionaryWord(w.get<std::string>()))
          words.push_back(w.get<std::string>());
      }
    }
    QStringList engine;
    for (const std::string& tag : languages) engine << QString::fromStdString(tag);
    if (std::string tag = spelling.setWords(words); !tag.empty() && !engine.isEmpty())
      engine << QString::fromStdString(tag);
    const bool enabled = settings.spellcheck_enabled;
    QMetaObject::invokeMethod(
        &window, [&spelling, enabled, engine] { spelling.applyToEngine(enabled, engine); },
        Qt::QueuedConnection);
    return Json{{"languages", languages}, {"enabled", enabled && !languages.empty()}};
  });

  d.onWindow("spelling.replace", [&ctx](const Json& p) {
    ctx.spelling->replaceWord(QString::fromStdString(requireString(p, "word")));
    return Json(nullptr);
  });
}

void registerSpellingTestMethods(Dispatcher& d, HostContext& ctx) {
  ctx.spelling->keepMenusForTests();
  // {serial, word, editable}: the last context menu asked for; `word` is the misspelt one.
  d.onWindow("test.lastContextMenu",
             [&ctx](const Json&) { return ctx.spelling->lastMenuForTests(); });
}

}  // namespace velnor::host
