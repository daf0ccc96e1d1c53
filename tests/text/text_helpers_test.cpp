/*
 * Checks word counting on HTML, string length in UTF-16 code units, and full Unicode upper- and
 * lower-casing. Each test feeds fixed inputs to the text functions and compares exact results,
 * with no state shared between tests, so they run in any order. Where a table is used, the case
 * name or input is added to the failure message, and the loop goes on to the remaining cases.
 */
#include <gtest/gtest.h>

#include "core/text/text.h"

namespace velnor {
namespace {

// Block tags end a word but inline and cell tags do not: "a" and "b" in two paragraphs give 2,
// while two adjacent table cells read as "ab" and give 1.
TEST(CountWords, ReadsHtmlTheWayTheEditorLoadsIt) {
  struct Case {
    const char* name;
    const char* html;
    std::size_t expected;
  } cases[] = {
      {"script content is not text", "<p>a</p><script>var x = 1 2 3;</script><p>b</p>", 2},
      {"style content is not text", "<style>p { color: red }</style><p>word</p>", 1},
      {"object content is dropped", "<p>a <object><p>b c</p></object> d</p>", 2},
      {"a tab in preformatted text does not separate", "<pre>a\tb\nc</pre>", 2},
      {"a white-space style keeps tabs", "<p style=\"white-space: pre-wrap\">a\tb</p>", 1},
      {"a numeric space reference separates", "<p>a&#32;b&#x20;c</p>", 3},
      {"a named no-break space without semicolon joins", "<p>a&nbspb</p>", 1},
      {"an unterminated tag at the end is dropped", "<p>a b</p><p class=\"x", 2},
      {"a stray end tag is not text", "<p>a</ 3>b</p>", 1},
      {"an end tag for a line break still breaks", "<p>a</br>b</p>", 2},
      {"table cells without a block in between join",
       "<table><tr><td>a</td><td>b</td></tr></table>", 1},
      {"malformed bytes count as letters", "<p>a\xff b</p>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countWords(c.html), c.expected);
  }
}

// The no-break space joins "three" and "four", so each paragraph holds three words and 10000
// paragraphs give 30000.
TEST(CountWords, LargeSceneIsCountedInOnePass) {
  std::string html;
  for (int i = 0; i < 10000; ++i) html += "<p>one two <em>three</em>&nbsp;four</p>";
  EXPECT_EQ(countWords(html), 30000u);
}

TEST(Utf16Length, CountsCodeUnitsAsThePageDoes) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("One"), 3u);
  EXPECT_EQ(utf16Length("Caf\u00e9"), 4u);
  // Each emoji lies outside the basic plane and takes a surrogate pair, so 3 * 2 = 6.
  EXPECT_EQ(utf16Length("\U0001F600\U0001F680\U0001F4DA"), 6u);  // three emoji
}

TEST(ToUpperFull, UsesFullLocaleIndependentMappings) {
  EXPECT_EQ(toUpperFull("chapter one"), "CHAPTER ONE");
  // One letter may become two, so the result can be longer than the input: 6 letters in, 7 out.
  EXPECT_EQ(toUpperFull("Stra\u00dfe"), "STRASSE");
  EXPECT_EQ(toUpperFull("\u00e9t\u00e9 \u03c3\u03bf\u03c6\u03af\u03b1"),
            "\u00c9T\u00c9 \u03a3\u039f\u03a6\u038a\u0391");
  EXPECT_EQ(toUpperFull("istanbul"), "ISTANBUL");  // no Turkish dotted capital I
  EXPECT_EQ(toUpperFull("\ufb01ne"), "FINE");
  EXPECT_EQ(toUpperFull("12 \u2014 \U0001F600"), "12 \u2014 \U0001F600");
}

TEST(ToLowerFull, LowersAsThePageDoes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"The Harbour", "the harbour"},
      {"ZaŻÓŁĆ GĘŚLĄ", "zażółć gęślą"},
      {"СЪЕШЬ ЁЖ", "съешь ёж"},
      {"İstanbul", "i̇stanbul"},  // two code points, as the page
      {"ΟΔΟΣ ΣΟ", "οδος σο"},    // final sigma
      {"Σ", "σ"},                // alone it is no word ending
      {"12 — 😀", "12 — 😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(toLowerFull(c.in), c.out) << c.in;
  EXPECT_EQ(lowerCaseUtf16Length(U'İ'), 2u);
  // Lowering leaves the emoji as it is; the 2 is its surrogate pair, while the case above gets 2
  // from two code points.
  EXPECT_EQ(lowerCaseUtf16Length(U'😀'), 2u);
  EXPECT_EQ(lowerCaseUtf16Length(U'Ж'), 1u);
}

}  // namespace
}  // namespace velnor
