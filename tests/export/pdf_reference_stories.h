#pragma once
// Plain-Latin stories whose PDFs are kept as reference files: text that fits the standard fonts
// must come out byte for byte as it always has.
#include <string>
#include <vector>

#include "tests/export/export_fixtures.h"

namespace velnor::export_testing {

struct ReferencePdf {
  const char* file;  // under tests/data/export/pdf/
  StoryContent story;
  ExportSettings settings;
  std::string author;
};

inline std::vector<ReferencePdf> referencePdfs() {
  StoryContent rich = richStory();
  rich.story.cover_image = pngDataUrl();
  ExportSettings off;
  off.includeCoverPage = off.includeTableOfContents = off.showParts = false;
  off.header.enabled = off.sceneDetails.enabled = false;
  // Long enough for several pages; WinAnsi punctuation, a tab (white space, one with the space
  // before it as scene text is read), a control character and a broken byte, which print as "?".
  std::string text;
  for (int i = 0; i < 1500; ++i)
    text += (i % 97 == 0 ? "<p>" : "") + std::string("caf\u00e9 \u201cword\u201d \u2014 \u20ac") +
            std::to_string(i) + (i % 97 == 96 ? "</p>" : " ");
  text += "\tTab\x01 bad\xC3 end</p>";
  StoryContent longStory = StoryBuilder("A Long \u00c9t\u00e9")
                               .genre("Na\u00efve")
                               .chapter("a", "One", 0)
                               .scene("s", "First", "<p>" + text)
                               .chapter("b", "Two \u00b7 Deux", 1)
                               .scene("t", "", "<p>The end.</p>")
                               .build();
  return {{"pdf/rich_story.pdf", rich, ExportSettings{}, "Ada O'Neil"},
          {"pdf/rich_story_plain.pdf", richStory(), off, ""},
          {"pdf/long_story.pdf", longStory, ExportSettings{}, "Ada"}};
}

}  // namespace velnor::export_testing
