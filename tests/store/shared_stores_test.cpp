// The story bible, settings and sync stores.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/export/export.h"
#include "core/store/key_value_repository.h"
#include "core/store/library_store.h"
#include "core/store/settings_store.h"
#include "core/store/story_bible_store.h"
#include "core/store/sync_store.h"
#include "store/store_fixture.h"

namespace velnor {
namespace {

// ---- story bible ----

class StoryBibleStoreTest : public testing::StoreTest {
 protected:
  // A shorthand for the store held by the fixture's context. The base class is constructed first,
  // so ctx exists by the time this is bound.
  StoryBibleStore& bible = ctx.bible();
};

TEST_F(StoryBibleStoreTest, OpeningAnotherStoryReplacesAllThreeLists) {
  std::string a = ctx.library().createStory("A").id;
  std::string b = ctx.library().createStory("B").id;
  bible.createCharacter(a, Json{{"name", "Ada"}});
  bible.createLocation(a, Json{{"name", "Harbour"}});
  bible.createWorldNote(a, Json{{"title", "Tides"}});
  // Story B gets a character only. Its empty locations and notes are what would reveal entries
  // left over from story A.
  bible.createCharacter(b, Json{{"name", "Bo"}});
  bible.load(a);
  EXPECT_EQ(bible.activeStoryId(), a);
  ASSERT_EQ(bible.characters().size(), 1u);
  EXPECT_EQ(bible.characters()[0].name, "Ada");
  bible.load(b);
  EXPECT_EQ(bible.activeStoryId(), b);
  ASSERT_EQ(bible.characters().size(), 1u);
  EXPECT_EQ(bible.characters()[0].name, "Bo");
  EXPECT_TRUE(bible.locations().empty());
  EXPECT_TRUE(bible.worldNotes().empty());
  // Loading is published on the "bible" topic. The reset names relationships too, so a listener
  // drops that list along with the three others.
  EXPECT_EQ(sink.events.back().first, "bible");
  EXPECT_EQ(sink.last()["reset"],
            Json::array({"characters", "locations", "worldNotes", "relationships"}));
  EXPECT_EQ(sink.last()["set"]["activeStoryId"], b);
}

TEST_F(StoryBibleStoreTest, EditsReachMemoryOnlyAfterTheDatabase) {
  std::string s = ctx.library().createStory("S").id;
  Character c = bible.createCharacter(s, Json{{"name", "Ada"}});
  EXPECT_EQ(sink.last()["upsert"]["characters"][0]["name"], "Ada");
  tick();
  // The story_id in the update is not an editable field. It is ignored rather than refused: the
  // role changes, and the character stays in its story.
  bible.updateCharacter(c.id, Json{{"role", "Lead"}, {"story_id", "elsewhere"}});
  EXPECT_EQ(bible.characters()[0].role, "Lead");
  EXPECT_EQ(bible.characters()[0].story_id, s);
  // The time comes from the fake clock, which the tick above moved on by one millisecond.
  EXPECT_EQ(bible.characters()[0].updated_at, "2024-03-10T12:00:00.001Z");

  // Remembered so that the two refused calls can be shown to publish nothing. An unknown story and
  // a null name must both fail before the lists in memory are touched.
  size_t events = sink.events.size();
  EXPECT_THROW(bible.createLocation("missing", Json{{"name", "Nowhere"}}), Error);
  EXPECT_THROW(bible.updateCharacter(c.id, Json{{"name", nullptr}}), Error);
  EXPECT_TRUE(bible.locations().empty());
  EXPECT_EQ(bible.characters()[0].name, "Ada");
  EXPECT_EQ(sink.events.size(), events);

  WorldNote n = bible.createWorldNote(s, Json{{"title", "Magic"}});
  // The category column has no default in the schema, so "General" is filled in by the code that
  // creates the note.
  EXPECT_EQ(n.category, "General");
  bible.updateWorldNote(n.id, Json{{"content", "Costs blood"}});
  EXPECT_EQ(bible.worldNotes()[0].content, "Costs blood");
  bible.deleteWorldNote(n.id);
  bible.deleteCharacter(c.id);
  EXPECT_TRUE(bible.worldNotes().empty());
  EXPECT_TRUE(bible.characters().empty());
  // A deletion is published as ids and not as records. The character is deleted after the note so
  // that its event is the last one.
  EXPECT_EQ(sink.last(), Json({{"remove", {{"characters", Json::array({c.id})}}}}));
}

// ---- settings ----

class SettingsStoreTest : public testing::StoreTest {
 protected:
  SettingsStore& settings = ctx.settings();
  // Gives the tests direct access to the stored text, so they can plant input that update() would
  // refuse and read back exactly what was written.
  KeyValueRepository& kv = ctx.keyValue();
};

TEST_F(SettingsStoreTest, WithNothingStoredLoadingKeepsTheDefaults) {
  EXPECT_FALSE(settings.loaded());
  settings.load();
  EXPECT_TRUE(settings.loaded());
  EXPECT_EQ(settings.values(), defaultAppSettingsJson());
  AppSettings s = settings.current();
  EXPECT_EQ(s.theme, "light");
  EXPECT_EQ(s.editor_font, "serif");
  EXPECT_EQ(s.editor_font_size, 18);
  EXPECT_DOUBLE_EQ(s.editor_line_spacing, 1.7);
  EXPECT_EQ(s.editor_width, "medium");
  EXPECT_EQ(s.auto_save_interval, 800);
  EXPECT_EQ(s.daily_word_goal, 500);
  EXPECT_TRUE(s.exportSettings.sceneDetails.showTimeline);
  // The loaded flag is published even though there was nothing to read, so a listener can tell
  // defaults that are final from values still to come.
  EXPECT_EQ(sink.last()["set"]["loaded"], true);
  EXPECT_EQ(sink.events.back().first, "settings");
}

// One stored text and the values it must load to; the name only labels a failure.
struct StoredCase {
  const char* name;
  const char* stored;
  Json expected;  // the held values after loading
};

TEST_F(SettingsStoreTest, StoredTextLoadsOverTheDefaultsOneLevelDeep) {
  Json defaults = defaultAppSettingsJson();
  // Copies the defaults and replaces whole top-level keys, which mirrors the rule under test: a
  // key is taken from the stored text or from the defaults, without merging what lies beneath it.
  auto with = [&](std::initializer_list<std::pair<const char*, Json>> changes) {
    Json j = defaults;
    for (const auto& [k, v] : changes) j[k] = v;
    return j;
  };
  // Loading never fails; it repairs. Unreadable text or a list leaves all defaults in place, and
  // an unusable value costs only its own key: theme "neon" falls back while the goal of 750 beside
  // it is kept. Inside exportSettings an absent switch stays absent, but one of the wrong type
  // takes its default, so "showParts":"no" becomes true and a footer given as true becomes the
  // default footer group.
  const std::vector<StoredCase> cases = {
      {"only theme", R"({"theme":"dark"})", with({{"theme", "dark"}})},
      {"partial export object replaces the default whole",
       R"({"exportSettings":{"showParts":false,"header":{"enabled":true}}})",
       with({{"exportSettings", {{"header", {{"enabled", true}}}, {"showParts", false}}}})},
      {"invalid JSON leaves the defaults", "{theme: dark", defaults},
      {"a JSON list is not settings", "[1,2]", defaults},
      {"an unusable value keeps its default", R"({"theme":"neon","daily_word_goal":750})",
       with({{"daily_word_goal", 750}})},
      {"unknown keys are carried", R"({"legacy":1})", with({{"legacy", 1}})},
      {"an ill-typed export switch takes its default, the others stay off",
       R"({"exportSettings":{"showParts":"no","includeCoverPage":false,)"
       R"("header":{"enabled":false,"showGenre":1}}})",
       with({{"exportSettings",
              {{"includeCoverPage", false},
               {"header", {{"enabled", false}, {"showGenre", true}}},
               {"showParts", true}}}})},
      {"an ill-typed export group takes its default group",
       R"({"exportSettings":{"footer":true,"showParts":false}})",
       with({{"exportSettings",
              {{"footer", {{"showAuthorName", true}, {"showPageNumber", true}}},
               {"showParts", false}}}})},
  };
  for (const auto& c : cases) {
    kv.setSetting(kAppSettingsKey, c.stored);
    // A new store for each case, so nothing loaded by one case can carry over into the next.
    SettingsStore store(kv, sink);
    store.load();
    EXPECT_TRUE(store.loaded()) << c.name;
    EXPECT_EQ(store.values(), c.expected) << c.name;
  }
}

// The cover page is on in the defaults, yet reads as off here. The defaults apply to
// exportSettings only when the object as a whole is absent; once one is stored, a switch it lacks
// counts as off.
TEST_F(SettingsStoreTest, AnAbsentExportSwitchReadsAsOff) {
  kv.setSetting(kAppSettingsKey, R"({"exportSettings":{"header":{"enabled":true}}})");
  settings.load();
  AppSettings s = settings.current();
  EXPECT_TRUE(s.exportSettings.header.enabled);
  EXPECT_FALSE(s.exportSettings.header.showGenre);
  EXPECT_FALSE(s.exportSettings.includeCoverPage);
}

TEST_F(SettingsStoreTest, UpdateStoresEveryKnownKeyInOrderAsCompactJson) {
  // An unknown key and a valid theme are stored first, to see which of them survives a rewrite.
  kv.setSetting(kAppSettingsKey, R"({"legacy":true,"theme":"sepia"})");
  settings.load();
  settings.update(Json{{"daily_word_goal", 750}, {"nonsense", 1}});
  // The text is rebuilt from the known keys. "legacy" was carried while loading but is not written
  // back, and "nonsense" from the update is dropped as well. The stored theme "sepia" stays and
  // the goal becomes 750. A new setting or another order changes this text.
  EXPECT_EQ(
      kv.getSetting(kAppSettingsKey),
      R"({"author_name":"","theme":"sepia","editor_font":"serif","editor_font_size":18,)"
      R"("editor_line_spacing":1.7,"editor_width":"medium","auto_save_interval":800,)"
      R"("daily_word_goal":750,"data_directory":"","exportSettings":{"includeCoverPage":true,)"
      R"("titlePage":{"showGenre":true},"includeTableOfContents":true,"header":{"enabled":true,)"
      R"("showStoryTitle":true,"showGenre":true},"footer":{"showAuthorName":true,)"
      R"("showPageNumber":true},"showParts":true,"sceneDetails":{"enabled":true,)"
      R"("showSceneName":true,"showPovCharacter":true,"showLocation":true,"showTimeline":true},)"
      R"("includeComments":false,"pageSize":"a4","manuscriptStyle":"classic","book":{"trimSize":"6x9",)"
      R"("bodyFont":"noto-serif","bodySize":11,"chaptersOnRight":true,"contentsPage":false}},)"
      R"("manuscript_legal_name":"","manuscript_address":"","manuscript_email":"",)"
      R"("manuscript_phone":"","book_copyright":"","export_profiles":[],)"
      R"("spellcheck_enabled":true,"spellcheck_languages":[],"personal_dictionary":[],)"
      R"("grammar_checking":true,"grammar_rules_off":[]})");
  EXPECT_EQ(settings.current().daily_word_goal, 750);
  // Only the accepted change is published: neither the unknown key nor the values that stayed the
  // same.
  EXPECT_EQ(sink.last(), Json({{"set", {{"daily_word_goal", 750}}}}));
}

TEST_F(SettingsStoreTest, AGivenExportObjectReplacesTheNestedObjectWhole) {
  // The cover page is on before this update and off after it, because the new object does not
  // mention it. A caller who wants to change a single switch must send the complete object.
  settings.update(Json{{"exportSettings", {{"showParts", false}}}});
  EXPECT_EQ(settings.values()["exportSettings"], Json({{"showParts", false}}));
  EXPECT_FALSE(settings.current().exportSettings.includeCoverPage);
}

TEST_F(SettingsStoreTest, InvalidValuesAreRefusedAndChangeNothing) {
  // A braced list of pairs that start with a string builds a JSON object, so the export_profiles
  // entry without Json::array is an object where a list is required. Other cases sit close to a
  // limit: a rule name of 101 characters, a body size of 14 or 10.5, a profile name of two spaces,
  // two profiles with the same name, and a dictionary entry made of two words.
  const std::vector<Json> bad = {
      {{"theme", "neon"}},
      {{"editor_font", 3}},
      {{"editor_width", "huge"}},
      {{"editor_font_size", -2}},
      {{"daily_word_goal", "lots"}},
      {{"auto_save_interval", 1.5}},
      {{"author_name", nullptr}},
      {{"exportSettings", {{"showParts", "yes"}}}},
      {{"exportSettings", {{"header", true}}}},
      {{"exportSettings", {{"pageSize", "a5"}}}},
      {{"exportSettings", {{"manuscriptStyle", true}}}},
      {{"manuscript_email", 7}},
      {{"book_copyright", 7}},
      {{"grammar_checking", "yes"}},
      {{"grammar_rules_off", "TheirToThere"}},
      {{"grammar_rules_off", Json::array({""})}},
      {{"grammar_rules_off", Json::array({std::string(101, 'x')})}},
      {{"exportSettings", {{"book", {{"trimSize", "a4"}}}}}},
      {{"exportSettings", {{"book", {{"bodyFont", "Comic Sans"}}}}}},
      {{"exportSettings", {{"book", {{"bodySize", 14}}}}}},
      {{"exportSettings", {{"book", {{"bodySize", 10.5}}}}}},
      {{"exportSettings", {{"book", {{"contentsPage", "yes"}}}}}},
      {{"export_profiles", {{"name", "Agent"}}}},
      {{"export_profiles", Json::array({{{"name", "  "}, {"settings", Json::object()}}})}},
      {{"export_profiles", Json::array({{{"name", "Agent"}}})}},
      {{"export_profiles", Json::array({{{"name", "Agent"}, {"settings", {{"pageSize", "a5"}}}}})}},
      {{"export_profiles", Json::array({{{"name", "A"}, {"settings", Json::object()}},
                                        {{"name", "A"}, {"settings", Json::object()}}})}},
      {{"spellcheck_enabled", "yes"}},
      {{"spellcheck_languages", "en-GB"}},
      {{"spellcheck_languages", Json::array({"en-GB", "en GB"})}},
      {{"spellcheck_languages", Json::array({""})}},
      {{"personal_dictionary", Json::array({"Velnor", "two words"})}},
      {{"personal_dictionary", Json::array({7})}},
  };
  for (const auto& b : bad) {
    EXPECT_THROW(settings.update(b), Error) << b.dump();
  }
  // Nothing was ever stored, not even the defaults, so a refused update leaves no trace in the
  // database or in memory.
  EXPECT_EQ(kv.getSetting(kAppSettingsKey), std::nullopt);
  EXPECT_EQ(settings.values(), defaultAppSettingsJson());
}

TEST_F(SettingsStoreTest, SpellingChoicesAreStoredOnceEachAndReadBackTyped) {
  // Unlike loading, which falls back to defaults, an update with repeated entries is accepted and
  // tidied: the first occurrence stays in its place and later ones are dropped.
  settings.update(Json{{"spellcheck_enabled", false},
                       {"spellcheck_languages", {"de-DE", "en-GB", "de-DE"}},
                       {"personal_dictionary", {"Velnor", "Aldric", "Velnor"}}});
  // The event carries the tidied list, so listeners hold the same words as the database.
  EXPECT_EQ(sink.last()["set"]["personal_dictionary"], Json({"Velnor", "Aldric"}));
  SettingsStore reloaded(kv, sink);
  reloaded.load();
  AppSettings s = reloaded.current();
  EXPECT_FALSE(s.spellcheck_enabled);
  EXPECT_EQ(s.spellcheck_languages, (std::vector<std::string>{"de-DE", "en-GB"}));
  EXPECT_EQ(s.personal_dictionary, (std::vector<std::string>{"Velnor", "Aldric"}));

  // A stored list with an unusable word keeps the default (empty) rather than half a list.
  kv.setSetting(kAppSettingsKey, R"({"personal_dictionary":["ok","not ok"]})");
  SettingsStore other(kv, sink);
  other.load();
  EXPECT_TRUE(other.current().personal_dictionary.empty());
  // The switch was stored as false above, but the text planted since then replaced the whole
  // record and does not mention it, so it is back at its default.
  EXPECT_TRUE(other.current().spellcheck_enabled);
}

TEST_F(SettingsStoreTest, ThePrintBookSettingsAndCopyrightAreStoredAndReadBackTyped) {
  settings.update(Json{{"exportSettings",
                        {{"book",
                          {{"trimSize", "a5"},
                           {"bodyFont", "dejavu-serif"},
                           {"bodySize", 13},
                           {"chaptersOnRight", false}}}}},
                       {"book_copyright", "\u00A9 2027 Ada Lake"}});
  // A second store shares only the database with the first, so what it returns must have passed
  // through the stored text.
  SettingsStore reloaded(kv, sink);
  reloaded.load();
  const AppSettings& s = reloaded.current();
  EXPECT_EQ(s.exportSettings.book.trimSize, "a5");
  EXPECT_EQ(s.exportSettings.book.bodyFont, "dejavu-serif");
  EXPECT_EQ(s.exportSettings.book.bodySize, 13);
  EXPECT_FALSE(s.exportSettings.book.chaptersOnRight);
  EXPECT_FALSE(s.exportSettings.book.contentsPage);  // absent: its default
  EXPECT_EQ(s.book_copyright, "\u00A9 2027 Ada Lake");
  // The notice has to reach the export options as well, since the export takes its text from there
  // and not from the settings.
  EXPECT_EQ(exportOptionsFrom(s, {}).copyrightText, "\u00A9 2027 Ada Lake");
}

TEST_F(SettingsStoreTest, GrammarCheckingAndTheRulesSwitchedOffAreStoredAndReadBackTyped) {
  // A rule named twice is kept once.
  settings.update(
      Json{{"grammar_checking", false},
           {"grammar_rules_off", Json::array({"TheirToThere", "Repetition", "TheirToThere"})}});
  SettingsStore reloaded(kv, sink);
  reloaded.load();
  EXPECT_FALSE(reloaded.current().grammar_checking);
  EXPECT_EQ(reloaded.current().grammar_rules_off,
            (std::vector<std::string>{"TheirToThere", "Repetition"}));
  // Shows that the default is on, so the false read back above can only come from the stored text.
  EXPECT_TRUE(AppSettings{}.grammar_checking);
}

TEST_F(SettingsStoreTest, SavedExportSettingsAreStoredByNameAndReadBackTyped) {
  // Starts from a complete set of export settings and changes three of them. Because the set is
  // complete, a switch that is not touched, such as header.showGenre, is present and reads as on
  // later.
  Json letter = exportSettingsToJson(ExportSettings{});
  letter["pageSize"] = "letter";
  letter["manuscriptStyle"] = "modern";
  letter["header"]["enabled"] = false;
  // Keys other than the name and the settings are not kept.
  settings.update(
      Json{{"export_profiles",
            Json::array(
                {{{"name", "Agent (US)"}, {"settings", letter}, {"extra", 1}},
                 {{"name", "Proof"}, {"settings", defaultAppSettingsJson()["exportSettings"]}}})}});
  // Reads the stored text itself, not the store's values, to show that the extra key was removed
  // before writing.
  Json stored = Json::parse(*kv.getSetting(kAppSettingsKey));
  EXPECT_EQ(stored["export_profiles"][0], Json({{"name", "Agent (US)"}, {"settings", letter}}));

  SettingsStore reloaded(kv, sink);
  reloaded.load();
  std::vector<ExportProfile> profiles = reloaded.current().export_profiles;
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].name, "Agent (US)");
  EXPECT_EQ(profiles[0].settings.pageSize, "letter");
  EXPECT_EQ(profiles[0].settings.manuscriptStyle, "modern");
  EXPECT_FALSE(profiles[0].settings.header.enabled);
  EXPECT_TRUE(profiles[0].settings.header.showGenre);
  EXPECT_EQ(profiles[1].name, "Proof");
  EXPECT_EQ(profiles[1].settings.pageSize, "a4");
}

TEST_F(SettingsStoreTest, UnusableSavedSetsInStoredTextAreDroppedAndTheRestKept) {
  // Of six entries two remain. The empty name, the bare 7 and the entry without a name are
  // dropped, and the second "Keep" loses to the first. "Odd" is kept with its unusable page size
  // "a5" replaced by the default "a4", while its own showParts stays. An update with the same list
  // would be refused instead.
  kv.setSetting(kAppSettingsKey,
                R"({"export_profiles":[{"name":"Keep","settings":{"showParts":false}},)"
                R"({"name":""},7,{"name":"Keep","settings":{}},{"settings":{}},)"
                R"({"name":"Odd","settings":{"pageSize":"a5","showParts":true}}]})");
  settings.load();
  EXPECT_EQ(settings.values()["export_profiles"],
            Json::parse(R"([{"name":"Keep","settings":{"showParts":false}},)"
                        R"({"name":"Odd","settings":{"showParts":true,"pageSize":"a4"}}])"));
  // An object in place of the list has nothing to rescue entry by entry, so the default empty list
  // is used.
  kv.setSetting(kAppSettingsKey, R"({"export_profiles":{"name":"Keep"}})");
  SettingsStore other(kv, sink);
  other.load();
  EXPECT_EQ(other.values()["export_profiles"], Json::array());
}

// ---- sync ----

TEST(SyncStore, SettersPublishFieldsButNeverTheTokens) {
  testing::RecordingSink sink;
  // Needs no database: the store is built from a sink and the base address alone.
  SyncStore sync(sink, "https://example.test");
  EXPECT_EQ(sync.status(), "idle");
  EXPECT_EQ(sync.apiBaseUrl(), "https://example.test");
  sync.setStatus("syncing");
  EXPECT_EQ(sink.last(), Json({{"set", {{"status", "syncing"}}}}));
  // An unknown status throws before anything changes, so the earlier "syncing" remains.
  EXPECT_THROW(sync.setStatus("confused"), Error);
  EXPECT_EQ(sync.status(), "syncing");

  // Setting the tokens must not add an event at all; an event with the values left out would still
  // change this count.
  size_t events = sink.events.size();
  sync.setTokens(std::string("access-secret"), std::string("refresh-secret"));
  EXPECT_EQ(sync.accessToken(), "access-secret");
  EXPECT_EQ(sink.events.size(), events);

  sync.setUser(Json{{"id", "u1"}, {"email", "a@b.c"}});
  sync.setPendingCount(4);
  sync.setConflicts(Json::array({Json{{"table", "scenes"}}}));
  sync.setLastSyncedAt(std::string("2024-03-10T12:00:00.000Z"));
  EXPECT_EQ(sync.pendingCount(), 4);
  Json snap = sync.snapshot();
  EXPECT_EQ(snap["set"]["user"]["id"], "u1");
  EXPECT_EQ(snap["set"]["conflicts"].size(), 1u);
  // Both tokens contain the word "secret", so one search of the dumped text covers the two of them
  // wherever they might appear.
  EXPECT_EQ(snap.dump().find("secret"), std::string::npos);

  sync.clearAuth();
  EXPECT_EQ(sync.user(), nullptr);
  EXPECT_EQ(sync.accessToken(), std::nullopt);
  EXPECT_EQ(sync.refreshToken(), std::nullopt);
  EXPECT_EQ(sync.status(), "idle");
  // Signing out publishes the user and the status together in one event and says nothing of the
  // tokens, although they are cleared as well.
  EXPECT_EQ(sink.last(), Json({{"set", {{"user", nullptr}, {"status", "idle"}}}}));
  // Goes through every event since the start, so a token published by any of the setters above
  // would be found, not only one in the last event.
  for (const auto& [topic, payload] : sink.events) {
    EXPECT_EQ(topic, "sync");
    EXPECT_EQ(payload.dump().find("secret"), std::string::npos);
  }
}

// ---- the context ----

TEST(StoreContextPaths, TheDataFolderFollowsTheEnvironment) {
  const char* saved = std::getenv("VELNOR_DATA_DIR");
  // Copied at once, because the pointer from getenv may no longer be valid after the setenv below.
  std::string keep = saved ? saved : "";
  setenv("VELNOR_DATA_DIR", "/tmp/velnor-portable", 1);
  EXPECT_EQ(StoreContext::defaultDataDir(), "/tmp/velnor-portable");
  // Cleared so that the next answer depends on XDG_CONFIG_HOME. The first variable names the data
  // folder itself, whereas this one names a parent to which the application's folder is added.
  unsetenv("VELNOR_DATA_DIR");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string keepXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(StoreContext::defaultDataDir(), "/tmp/cfg/com.velnor.app");
  // The environment belongs to the whole process, so later tests would see these values. A
  // variable that was not set before is removed, since an empty value is not the same as none.
  if (xdg) {
    setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  // Needs no other branch: if the variable was not set at the start, the unsetenv above already
  // left it that way.
  if (saved) setenv("VELNOR_DATA_DIR", keep.c_str(), 1);
}

TEST(StoreContextPaths, TheDatabaseOpensOnFirstUseInTheDataFolder) {
  testing::TempDir dir;
  FakeClock clock(testing::at("2024-03-10T12:00:00.000Z"));
  testing::RecordingSink sink;
  StoreContext ctx(dir.path() / "fresh", clock, SecureRandom::instance(), sink);
  // Building the context must not touch the disk; not even the folder exists yet.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "fresh"));
  // The first use of a store creates the folder, then the database file in it, and opens it
  // without an explicit call to open().
  ctx.library().loadStories();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "fresh" / "velnor.db"));
  EXPECT_TRUE(ctx.database().isOpen());
}

}  // namespace
}  // namespace velnor
