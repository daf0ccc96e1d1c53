#pragma once
// Text rules shared by the editor's counts, the exports and the page: how many words a scene
// holds, how scene HTML becomes plain text and paragraphs, XML escaping and the cover picture.
//
// Every function is pure (no state, no I/O) and safe to call from any thread. Strings are UTF-8;
// malformed bytes are carried through unchanged and never make a function fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnor {

// Number of words in a scene's HTML, counted as the editor counts its document: the text of
// every run, one space for a line break or a rule, one space between blocks, split at U+0020
// only (a no-break space, a tab or a dash joins words). Each Han, Hiragana or Katakana
// character is a word of its own and also ends the piece before it ("iPhoneを買った" is 5); a
// piece of punctuation and symbols only (Unicode P* and S*) counts nothing. The HTML is read the
// way the editor loads it: source white space (tab, line feed, carriage return, form feed) is
// one space, entities are decoded, and unknown block elements still separate.
std::size_t countWords(std::string_view html);

// Scene HTML to plain text: line breaks to one newline, paragraph and heading ends to two, other
// tags removed, the six entities &amp; &lt; &gt; &quot; &#39; &nbsp; decoded in one pass, runs of
// three or more newlines cut to two, white space trimmed at both ends.
std::string htmlToPlainText(std::string_view html);

// "&" "<" ">" and the double quote as entities; the apostrophe stays as it is. Characters XML
// cannot carry (C0 controls other than tab, line feed and carriage return; U+FFFE, U+FFFF) are
// left out.
std::string escapeXml(std::string_view text);

// A story's cover picture, taken apart from its data URL.
struct CoverImage {
  std::string dataUrl;   // the stored text
  std::string mimeType;  // "image/" and the subtype, e.g. "image/png"
  std::string ext;       // the subtype, except that "jpeg" is "jpg"
  std::string base64;    // the payload text
  std::vector<uint8_t> bytes;
};

// Accepts exactly "data:image/<subtype>;base64,<payload>" (subtype of letters, digits or
// underscores; payload non-empty and on one line, standard Base64). Anything else, including a
// payload that does not decode, gives nothing: the story is treated as having no cover.
std::optional<CoverImage> parseCoverImage(std::string_view value);

// `text` with every C0 control character and DEL replaced by `replacement` (empty: left out),
// except the characters listed in `keep` (for example "\t\n").
std::string replaceControls(std::string_view text, std::string_view replacement,
                            std::string_view keep = {});

// Length in UTF-16 code units, as the page measures text (underlines of titles).
std::size_t utf16Length(std::string_view text);

// Full, locale-independent upper-casing ("ß" becomes "SS"), as the page's toUpperCase does.
std::string toUpperFull(std::string_view text);

// Full, locale-independent lower-casing as the page's toLowerCase does it ("İ" becomes "i" and
// a combining dot; a capital sigma that ends a word becomes "ς").
std::string toLowerFull(std::string_view text);

// UTF-16 code units of one code point once lower-cased (a malformed byte counts as one).
std::size_t lowerCaseUtf16Length(char32_t cp);

}  // namespace velnor
