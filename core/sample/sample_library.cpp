/*
 * Fills a store with made-up stories whose text, cast, places and structure come from one seeded
 * generator. generateSampleLibrary divides the requested words and scenes over the stories, then
 * over chapters and scenes, and gets the text for each from Prose. Everything draws from the same
 * Prose object in a fixed order, so adding, dropping or moving a single pick() changes all that is
 * generated after it. The word counts it stores and returns are measured on the finished text, not
 * taken from the request.
 */
#include "core/sample/sample_library.h"

#include <algorithm>
#include <array>
#include <random>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"
#include "core/text/text.h"

namespace velnor {
namespace {

constexpr std::array<const char*, 64> kWords = {
    "the",     "light",   "over",     "harbour", "she",    "said",    "wind",    "and",
    "water",   "a",       "slow",     "bell",    "rang",   "through", "fog",     "he",
    "never",   "quite",   "knew",     "why",     "stairs", "climbed", "lamp",    "cold",
    "morning", "salt",    "in",       "her",     "hands",  "letters", "from",    "old",
    "keeper",  "waited",  "until",    "dark",    "shore",  "was",     "quiet",   "ships",
    "passed",  "without", "stopping", "every",   "night",  "counted", "waves",   "his",
    "coat",    "smelled", "of",       "rain",    "island", "seemed",  "smaller", "than",
    "before",  "nobody",  "answered", "door",    "opened", "onto",    "rocks",   "well-worn"};
constexpr std::array<const char*, 8> kNames = {"Mara", "Tomas", "Ines",   "Alder",
                                               "Wren", "Osei",  "Linnea", "Pell"};
constexpr std::array<const char*, 6> kPlaces = {"The Lamp Room", "North Jetty", "Harbour Inn",
                                                "Salt Cellar",   "Chapel Rock", "Keeper's Cottage"};
constexpr std::array<const char*, 5> kGenres = {"Literary Fiction", "Mystery", "Fantasy",
                                                "Historical", "Thriller"};
constexpr std::array<const char*, 6> kMoods = {"tense", "quiet", "hopeful",
                                               "grim",  "warm",  "eerie"};

// Holds the random generator and builds the text from it. The engine's sequence is fixed by the
// C++ standard, but the mapping done by uniform_int_distribution is not, so one seed may give
// other text with another standard library.
class Prose {
 public:
  explicit Prose(uint64_t seed) : rng_(seed) {}

  // Gives 0 to n - 1, so `n` must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Paragraphs of sentences until about `words` words; the count is exact by construction of
  // the text, and verified by countWords afterwards.
  std::string sceneHtml(int64_t words) {
    std::string html;
    int64_t written = 0;
    while (written < words) {
      std::string para;
      int sentences = 2 + pick(5);
      for (int s = 0; s < sentences && written < words; ++s) {
        if (!para.empty()) para += ' ';
        // Asks for 5 to 18 words, or fewer when less is left. `written` is passed by reference and
        // moved on by sentence(), which lets both loops stop in time.
        para += sentence(std::min<int64_t>(words - written, 5 + pick(14)), written);
      }
      html += "<p>" + para + "</p>";
    }
    return html;
  }

 private:
  std::string sentence(int64_t length, int64_t& written) {
    bool dialogue = pick(5) == 0;
    std::string out = dialogue ? "\u201c" : "";
    for (int64_t i = 0; i < length; ++i) {
      std::string word = kWords[pick(static_cast<int>(kWords.size()))];
      // Done before the word is wrapped in tags; afterwards the first character could be "<".
      if (i == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      int flavour = pick(40);
      if (flavour == 0)
        word = "<em>" + word + "</em>";
      else if (flavour == 1)
        word = "<strong>" + word + "</strong>";
      else if (flavour == 2 && i + 1 < length)
        word += ",";
      // The first word gets no separator, and a dash can be neither first nor last: it needs a
      // word before it and one after it.
      if (i > 0) {
        // A spaced dash counts as a word of its own, so it only replaces a word slot.
        if (pick(60) == 0 && i + 1 < length) {
          out += " \u2014";
          ++written;
          continue;
        }
        out += pick(150) == 0 ? "<br>" : " ";
      }
      out += word;
      ++written;
    }
    out += dialogue
               ? ",\u201d " + std::string(kNames[pick(static_cast<int>(kNames.size()))]) + " said."
               : ".";
    // The name and "said" come on top of `length`: a spoken sentence of 7 words adds 9 to
    // `written`, so a scene can end up to two words above the number asked for.
    if (dialogue) written += 2;
    return out;
  }

  std::mt19937_64 rng_;
};

}  // namespace

std::string sampleSceneHtml(uint64_t seed, int64_t words) {
  return Prose(seed).sceneHtml(words);
}

SampleLibraryResult generateSampleLibrary(StoreContext& store,
                                          const SampleLibraryRequest& request) {
  if (request.words < 1) throw Error::invalidArgument("The number of words must be at least 1.");
  if (request.stories < 1)
    throw Error::invalidArgument("The number of stories must be at least 1.");
  constexpr int64_t kWordsPerScene = 200;
  constexpr int64_t kScenesPerChapter = 8;

  Prose prose(request.seed);
  SampleLibraryResult result;
  ManuscriptRepository& m = store.manuscript();
  StoryBibleRepository& bible = store.storyBible();
  // Rounds to the nearest scene count but gives each story at least one: 1000 words make (1000 +
  // 100) / 200 = 5 scenes, while 50 words in 3 stories make 3. The divisions by storyScenes
  // further down rely on that minimum.
  int64_t totalScenes =
      std::max<int64_t>(request.stories, (request.words + kWordsPerScene / 2) / kWordsPerScene);

  store.database().transaction([&] {
    int64_t wordsLeft = request.words;
    int64_t scenesLeft = totalScenes;
    for (int s = 0; s < request.stories; ++s) {
      // Dividing what is left by the stories still to come loses nothing to rounding: 10 scenes
      // over 3 stories become 3, 3 and 4.
      int64_t storyScenes = scenesLeft / (request.stories - s);
      int64_t storyWords = wordsLeft / (request.stories - s);
      scenesLeft -= storyScenes;
      wordsLeft -= storyWords;

      Story story = m.createStory(
          "Sample Story " + std::to_string(s + 1), std::string(kGenres[s % kGenres.size()]),
          std::string("A generated story of about ") + std::to_string(storyWords) + " words.");
      m.updateStory(story.id, Json{{"tags", Json::array({"sample", "generated"})},
                                   {"target_words", storyWords + storyWords / 4},
                                   {"status", "drafting"}});
      ++result.stories;

      std::vector<std::string> characters, locations;
      // Six names in a row out of eight, starting one further for each story, so no name occurs
      // twice within a story. The four places out of six work the same way.
      for (int i = 0; i < 6; ++i)
        characters.push_back(
            bible
                .createCharacter(story.id,
                                 Json{{"name", kNames[(s + i) % kNames.size()]},
                                      {"role", i == 0 ? "Protagonist" : "Supporting"},
                                      {"description", htmlToPlainText(prose.sceneHtml(20))}})
                .id);
      for (int i = 0; i < 4; ++i)
        locations.push_back(
            bible
                .createLocation(story.id,
                                Json{{"name", kPlaces[(s + i) % kPlaces.size()]},
                                     {"type", "Place"},
                                     {"description", htmlToPlainText(prose.sceneHtml(15))}})
                .id);
      for (const char* note : {"Tides", "Lamp oil", "The old wreck"})
        bible.createWorldNote(
            story.id, Json{{"title", note}, {"content", htmlToPlainText(prose.sceneHtml(30))}});

      // A prologue chapter without a part, then the rest shared out over three parts.
      int64_t chapters =
          std::max<int64_t>(1, (storyScenes + kScenesPerChapter - 1) / kScenesPerChapter);
      std::vector<std::string> parts;
      // Four chapters, reached at 25 scenes, are the fewest that give each part a chapter besides
      // the prologue. Shorter stories have no parts, and their chapters keep an empty partId.
      if (chapters >= 4)
        for (const char* title : {"Part One: Arrival", "Part Two: Winter", "Part Three: Light"}) {
          parts.push_back(m.createPart(story.id, title).id);
          ++result.parts;
        }
      int64_t scenesPlaced = 0;
      for (int64_t c = 0; c < chapters; ++c) {
        OptText partId;
        // Spreads the chapters after the prologue evenly and in order: with 8 chapters, numbers 1
        // to 3 go to the first part, 4 and 5 to the second, 6 and 7 to the third. Parts exist only
        // from four chapters on, so the divisor is never 0.
        if (!parts.empty() && c > 0)
          partId = parts[std::min<std::size_t>(parts.size() - 1,
                                               (c - 1) * parts.size() / (chapters - 1))];
        Chapter chapter =
            m.createChapter(story.id, partId, c == 0 ? "Prologue" : "Chapter " + std::to_string(c));
        ++result.chapters;
        // The last chapter divides by 1 and takes all that remain: 20 scenes in 3 chapters become
        // 6, 7 and 7.
        int64_t scenes = (storyScenes - scenesPlaced) / (chapters - c);
        for (int64_t k = 0; k < scenes; ++k, ++scenesPlaced) {
          // The difference of two running totals, so the targets add up to storyWords exactly:
          // 1000 words in 3 scenes give 333, 333 and 334. scenesPlaced therefore has to count
          // through the whole story and not restart with each chapter.
          int64_t target = storyWords * (scenesPlaced + 1) / storyScenes -
                           storyWords * scenesPlaced / storyScenes;
          // A target of 0, possible when there are fewer words than scenes, still gets one word,
          // so no scene is empty.
          std::string html = prose.sceneHtml(std::max<int64_t>(1, target));
          int64_t count = static_cast<int64_t>(countWords(html));
          // Scenes 1, 4, 7 and so on of a chapter get a title; the others are created with an
          // empty one.
          Scene scene = m.createScene(chapter.id, story.id,
                                      k % 3 == 0 ? "Scene " + std::to_string(k + 1) : "");
          Json fields{{"content", html}, {"word_count", count}};
          // The optional fields are left out at random, so the library also holds scenes without a
          // point of view, place, mood or date.
          if (prose.pick(2) == 0)
            fields["pov_character_id"] =
                characters[prose.pick(static_cast<int>(characters.size()))];
          if (prose.pick(2) == 0)
            fields["location_id"] = locations[prose.pick(static_cast<int>(locations.size()))];
          if (prose.pick(3) == 0)
            fields["mood"] = kMoods[prose.pick(static_cast<int>(kMoods.size()))];
          if (prose.pick(3) == 0)
            fields["timeline_date"] = "Day " + std::to_string(scenesPlaced + 1);
          m.updateScene(scene.id, fields);
          ++result.scenes;
          result.words += count;
        }
        // Runs after the loop, when the word counts of all the chapter's scenes have been stored.
        m.recalcChapterWordCount(chapter.id);
      }
    }
  });
  return result;
}

}  // namespace velnor
