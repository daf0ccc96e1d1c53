/*
 * Turns character references in text into UTF-8. decodeText copies a run byte by byte and hands
 * each "&" to decodeReference, which either appends one code point and reports the bytes it used,
 * or returns 0 with the output untouched, so that the "&" is copied as ordinary text. Numeric
 * references are computed and then corrected; named ones are found by binary search in a constant
 * table. Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and stays that way.
 */
#include "core/text/html_entities.h"

#include <algorithm>
#include <cctype>

#include "core/text/utf8.h"

namespace velnor::html {
namespace {

struct Named {
  std::string_view name;
  char32_t cp;
  bool legacy;  // also recognised without the closing semicolon
};

// The references that writers' text realistically carries (pasted prose, typography). Sorted by
// name for binary search.
constexpr Named kNamed[] = {
    {"AMP", '&', true},        {"Aacute", 0xC1, true},   {"Agrave", 0xC0, true},
    {"Auml", 0xC4, true},      {"Ccedil", 0xC7, true},   {"Eacute", 0xC9, true},
    {"GT", '>', true},         {"LT", '<', true},        {"NewLine", '\n', false},
    {"Ouml", 0xD6, true},      {"QUOT", '"', true},      {"Tab", '\t', false},
    {"Uuml", 0xDC, true},      {"aacute", 0xE1, true},   {"acirc", 0xE2, true},
    {"agrave", 0xE0, true},    {"amp", '&', true},       {"apos", '\'', false},
    {"auml", 0xE4, true},      {"bull", 0x2022, false},  {"ccedil", 0xE7, true},
    {"copy", 0xA9, true},      {"deg", 0xB0, true},      {"eacute", 0xE9, true},
    {"ecirc", 0xEA, true},     {"egrave", 0xE8, true},   {"emsp", 0x2003, false},
    {"ensp", 0x2002, false},   {"euro", 0x20AC, false},  {"gt", '>', true},
    {"hellip", 0x2026, false}, {"iacute", 0xED, true},   {"laquo", 0xAB, true},
    {"ldquo", 0x201C, false},  {"lsquo", 0x2018, false}, {"lt", '<', true},
    {"mdash", 0x2014, false},  {"middot", 0xB7, true},   {"nbsp", 0xA0, true},
    {"ndash", 0x2013, false},  {"ntilde", 0xF1, true},   {"oacute", 0xF3, true},
    {"ouml", 0xF6, true},      {"quot", '"', true},      {"raquo", 0xBB, true},
    {"rdquo", 0x201D, false},  {"reg", 0xAE, true},      {"rsquo", 0x2019, false},
    {"sect", 0xA7, true},      {"shy", 0xAD, true},      {"szlig", 0xDF, true},
    {"thinsp", 0x2009, false}, {"times", 0xD7, true},    {"trade", 0x2122, false},
    {"uacute", 0xFA, true},    {"uuml", 0xFC, true},     {"zwj", 0x200D, false},
    {"zwnj", 0x200C, false},
};

// Numeric references 0x80-0x9F name windows-1252 characters.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
    0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

// The order is by byte value, so upper-case names come before lower-case ones ("Uuml" before
// "aacute"). An entry out of place stops the build instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kNamed), std::end(kNamed),
                             [](const Named& a, const Named& b) { return a.name < b.name; }));

// Exact, case-sensitive lookup; null when the name is unknown. lower_bound gives the first name
// not below the wanted one, so the equality test is what decides.
const Named* findNamed(std::string_view name) {
  auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                             [](const Named& n, std::string_view v) { return n.name < v; });
  return it != std::end(kNamed) && it->name == name ? it : nullptr;
}

}  // namespace

std::size_t decodeReference(std::string_view s, std::size_t pos, std::string& out) {
  std::size_t i = pos + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    std::size_t start = i;
    unsigned long long value = 0;
    while (i < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[i]))
                                : std::isdigit(static_cast<unsigned char>(s[i])))) {
      int d = std::isdigit(static_cast<unsigned char>(s[i]))
                  ? s[i] - '0'
                  : std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10;
      // Capping at every step keeps a long run of digits from overflowing. Once reached, 0x110000
      // stays put whatever digits follow, and the range test below turns it into U+FFFD.
      value = std::min<unsigned long long>(value * (hex ? 16 : 10) + d, 0x110000);
      ++i;
    }
    // No digits, as in "&#;" or "&#x;": nothing has been appended yet, so 0 is still a true
    // answer.
    if (i == start) return 0;
    if (i < s.size() && s[i] == ';') ++i;
    char32_t cp = static_cast<char32_t>(value);
    // This has to come before the windows-1252 step only in the sense that both see a settled
    // value: U+FFFD lies outside 0x80-0x9F and passes through it.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // "&#150;" is 0x96, index 22 of the table, which gives 0x2013, the en dash.
    if (cp >= 0x80 && cp <= 0x9F) cp = kWindows1252[cp - 0x80];
    utf8::append(out, cp);
    return i - pos;
  }
  std::size_t start = i;
  while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
  if (i == start) return 0;
  std::string_view name = s.substr(start, i - start);
  // A name that is unknown as a whole falls through to the prefix search: "&ampx;" gives "&" and
  // leaves "x;" to the caller.
  if (i < s.size() && s[i] == ';') {
    if (const Named* n = findNamed(name)) {
      utf8::append(out, n->cp);
      return i + 1 - pos;
    }
  }
  // Without a semicolon only the legacy names count, as the longest one that prefixes the run.
  for (std::size_t len = name.size(); len > 0; --len) {
    const Named* n = findNamed(name.substr(0, len));
    // "&hellip" without its semicolon fails here and stays as written.
    if (n && n->legacy) {
      utf8::append(out, n->cp);
      // The 1 counts the "&"; the rest of the run is not consumed.
      return 1 + len;
    }
  }
  return 0;
}

std::string decodeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      if (std::size_t n = decodeReference(s, i, out)) {
        i += n;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

}  // namespace velnor::html
