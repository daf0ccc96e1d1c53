/*
 * Changes the case of UTF-8 text one code point at a time, by binary search in two tables where an
 * entry holds up to three replacements. `mapCase` does the walk for both directions, and code
 * points without an entry pass through unchanged. Only lowering looks at the neighbouring letters,
 * to choose the form of a capital sigma.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

struct CaseMapping {
  uint32_t cp;
  uint8_t length;
  uint32_t mapped[3];
};

// Entries must ascend by `cp`, here and in `kLower`, or the binary search misses them.
constexpr CaseMapping kUpper[] = {
#include "core/text/upper_case_table.inc"
};

constexpr CaseMapping kLower[] = {
#include "core/text/lower_case_table.inc"
};

template <std::size_t N>
const CaseMapping* findMapping(const CaseMapping (&table)[N], char32_t cp) {
  auto it = std::lower_bound(std::begin(table), std::end(table), static_cast<uint32_t>(cp),
                             [](const CaseMapping& m, uint32_t v) { return m.cp < v; });
  // The search stops at the first entry not below `cp`, which may belong to a larger code point.
  return it != std::end(table) && it->cp == cp ? it : nullptr;
}

bool isCased(char32_t cp) {
  return findMapping(kUpper, cp) || findMapping(kLower, cp);
}

// Marks and apostrophes that the final-sigma rule looks through (the common case-ignorables).
bool isCaseIgnorable(char32_t cp) {
  return cp == 0x27 || cp == 0x2019 || cp == 0xB7 || (cp >= 0x300 && cp <= 0x36F);
}

constexpr char32_t kCapitalSigma = 0x3A3;

// A capital sigma ends a word when a cased letter comes before it and none after it; it then
// lowers to the final form, as the page's toLowerCase does.
bool isFinalSigma(std::string_view text, std::size_t pos, std::size_t len) {
  bool casedBefore = false;
  for (std::size_t i = pos; i > 0;) {
    // Steps back over continuation bytes to the lead byte: for CE A3, A3 & C0 is 80, so `start`
    // moves on to CE.
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t n;
    char32_t cp = utf8::decodeAt(text, start, n);
    i = start;
    if (isCaseIgnorable(cp)) continue;
    casedBefore = isCased(cp);
    break;
  }
  if (!casedBefore) return false;
  for (std::size_t i = pos + len; i < text.size();) {
    std::size_t n;
    char32_t cp = utf8::decodeAt(text, i, n);
    i += n;
    if (isCaseIgnorable(cp)) continue;
    return !isCased(cp);
  }
  // Nothing but ignorables up to the end of the text: the sigma in "ΑΣ'" is final.
  return true;
}

template <std::size_t N>
std::string mapCase(std::string_view text, const CaseMapping (&table)[N], bool lower) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    // The sigma test comes before the table lookup, which knows no context and would give the same
    // form everywhere.
    if (cp == utf8::kInvalid) {
      out += text[i];
    } else if (lower && cp == kCapitalSigma && isFinalSigma(text, i, len)) {
      utf8::append(out, 0x3C2);
    } else if (const CaseMapping* m = findMapping(table, cp)) {
      for (int k = 0; k < m->length; ++k) utf8::append(out, m->mapped[k]);
    } else {
      utf8::append(out, cp);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string toUpperFull(std::string_view text) {
  return mapCase(text, kUpper, false);
}

std::string toLowerFull(std::string_view text) {
  return mapCase(text, kLower, true);
}

// Needs no context for a sigma, since both of its lower forms, U+03C3 and U+03C2, take one unit. A
// code point without a mapping counts as itself, so U+1F600 gives 2.
std::size_t lowerCaseUtf16Length(char32_t cp) {
  if (cp == utf8::kInvalid) return 1;
  std::size_t units = 0;
  auto count = [&units](uint32_t c) { units += c >= 0x10000 ? 2 : 1; };
  if (const CaseMapping* m = findMapping(kLower, cp)) {
    for (int k = 0; k < m->length; ++k) count(m->mapped[k]);
  } else {
    count(cp);
  }
  return units;
}

}  // namespace velnor
