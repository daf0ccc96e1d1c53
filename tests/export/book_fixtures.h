/*
 * Generates long, repeatable stories from a fixed word list and a small random number generator.
 * The story function opens a chapter before every second scene and fills each scene with HTML
 * paragraphs from the paragraph function. One seed is passed by reference through all the scenes,
 * so their text differs from scene to scene but is the same on every run, which lets tests rely on
 * page counts. Adding a random draw, or changing the order of draws, changes all the text after
 * it.
 */
#pragma once
// Stories for the print book's tests and benchmark: long English prose in chapters and scenes,
// paragraphs of one to a dozen sentences (so page breaks fall everywhere in them) and long
// words (so lines want hyphens).
#include <algorithm>
#include <string>

#include "export/export_fixtures.h"

namespace velnor::export_testing {

inline std::string bookParagraphs(int paragraphs, unsigned& seed) {
  // Entries must start with a lower-case ASCII letter, because the capital that opens a sentence
  // is made by arithmetic on the first byte. None contains a hyphen, so a hyphen at a line end can
  // only come from the layout.
  static const char* kWords[] = {"the",
                                 "harbour",
                                 "lamp",
                                 "was",
                                 "unquestionably",
                                 "bright",
                                 "and",
                                 "she",
                                 "remembered",
                                 "characteristically",
                                 "every",
                                 "conversation",
                                 "of",
                                 "that",
                                 "extraordinary",
                                 "winter",
                                 "when",
                                 "responsibility",
                                 "fell",
                                 "on",
                                 "her",
                                 "shoulders",
                                 "like",
                                 "international",
                                 "weather",
                                 "a",
                                 "quiet",
                                 "misunderstanding",
                                 "between",
                                 "neighbours",
                                 "in",
                                 "uncomfortable",
                                 "silence",
                                 "through",
                                 "photographs"};
  // Steps the seed with unsigned wraparound, then returns 15 of its upper bits. From seed 7 the
  // first step gives 3429651764 and the draw is 19564; modulo 12 that is 4, so the first paragraph
  // has five sentences.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::string html;
  for (int p = 0; p < paragraphs; ++p) {
    html += "<p>";
    int sentences = 1 + static_cast<int>(next() % 12);
    for (int s = 0; s < sentences; ++s) {
      // Between 6 and 19 words, 12.5 on average; with 1 to 12 sentences, 6.5 on average, a
      // paragraph comes to about 81 words.
      int words = 6 + static_cast<int>(next() % 14);
      for (int w = 0; w < words; ++w) {
        std::string word = kWords[next() % (sizeof kWords / sizeof *kWords)];
        if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        if (s > 0 || w > 0) html += ' ';
        // Comes after the capital is set, since by then the first character would be the tag's
        // bracket. The space was added outside the tag already.
        if (next() % 23 == 0) word = "<em>" + word + "</em>";
        html += word;
      }
      html += '.';
    }
    html += "</p>";
  }
  return html;
}

// About `words` words in chapters of two scenes, in English.
inline StoryContent longBookStory(int words, const std::string& language = "en-US") {
  StoryBuilder b("The Harbour Light");
  unsigned seed = 7;
  const int perScene = 1500;
  // At least one scene, even for a count below 1500. 36000 words give 24 scenes and so 12
  // chapters.
  int scenes = std::max(1, words / perScene);
  int chapter = 0;
  for (int s = 0; s < scenes; ++s) {
    if (s % 2 == 0) {
      ++chapter;
      b.chapter("c" + std::to_string(chapter), "Chapter " + std::to_string(chapter), chapter);
    }
    // A paragraph averages about 80 words.
    b.scene("s" + std::to_string(s), "", bookParagraphs(perScene / 80, seed));
  }
  StoryContent c = b.build();
  c.story.language = language;
  return c;
}

}  // namespace velnor::export_testing
