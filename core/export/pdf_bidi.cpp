/*
 * Splits a line into runs of one direction with ICU and turns the text of right-to-left runs into
 * print order. ICU counts UTF-16 units while callers count UTF-8 bytes, so visualRuns keeps a
 * table from each unit back to its byte. needsReordering is a plain scan that can tell beforehand
 * whether a line needs this work. The functions share no state and step over malformed bytes
 * alike.
 */
#include "core/export/pdf_bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>

#include "core/text/utf8.h"

namespace velnor::pdf {
namespace {

struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

}  // namespace

std::vector<VisualRun> visualRuns(std::string_view text, std::size_t begin, std::size_t end,
                                  bool rtl) {
  std::vector<VisualRun> out;
  if (begin >= end) return out;
  // The line in UTF-16, with the byte offset of every unit (and one past the end).
  std::vector<UChar> units;
  // A character above U+FFFF takes two units with the same offset: "a" and a four-byte character
  // from byte 0 give 0, 1, 1 and the end, 5.
  std::vector<std::size_t> byteAt;
  for (std::size_t i = begin; i < end;) {
    std::size_t len = 1;
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) c = utf8::decodeAt(text, i, len);
    if (c == utf8::kInvalid) c = 0xFFFD;
    UChar pair[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(pair, n, static_cast<UChar32>(c));
    for (int32_t k = 0; k < n; ++k) {
      units.push_back(pair[k]);
      byteAt.push_back(i);
    }
    i += len;
  }
  // A run reaching the line's end looks up the entry one past the last unit.
  byteAt.push_back(end);

  UErrorCode status = U_ZERO_ERROR;
  // ICU keeps a pointer to the units instead of a copy, so they have to outlive this object.
  std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), rtl ? 1 : 0, nullptr,
                &status);
  int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
  // If ICU fails, the whole range becomes one run in the base direction, so no text is lost.
  if (U_FAILURE(status) || count <= 0) return {{begin, end, rtl}};
  for (int32_t r = 0; r < count; ++r) {
    int32_t start = 0, length = 0;
    UBiDiDirection d = ubidi_getVisualRun(bidi.get(), r, &start, &length);
    out.push_back({byteAt[static_cast<std::size_t>(start)],
                   byteAt[static_cast<std::size_t>(start + length)], d == UBIDI_RTL});
  }
  return out;
}

std::string reversedForPrint(std::string_view s) {
  // Clusters of a character and its combining marks, in reading order.
  std::vector<std::string> clusters;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    char32_t c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) c = utf8::decodeAt(s, i, len);
    bool valid = c != utf8::kInvalid;
    int8_t type = valid ? u_charType(static_cast<UChar32>(c)) : U_UNASSIGNED;
    bool mark = type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
    // A mark with nothing before it gets a cluster of its own.
    if (!mark || clusters.empty()) clusters.emplace_back();
    if (valid && !mark)
      utf8::append(clusters.back(), static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c))));
    else
      clusters.back().append(s.substr(i, len));
    i += len;
  }
  std::string out;
  out.reserve(s.size());
  // "(ab" becomes "ba)".
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) out += *it;
  return out;
}

bool needsReordering(std::string_view text, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end;) {
    std::size_t len = 1;
    char32_t c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) c = utf8::decodeAt(text, i, len);
    i += len;
    // No right-to-left character lies below U+0590.
    if (c < 0x590 || c == utf8::kInvalid) continue;
    UCharDirection d = u_charDirection(static_cast<UChar32>(c));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_RIGHT_TO_LEFT_EMBEDDING ||
        d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE)
      return true;
  }
  return false;
}

}  // namespace velnor::pdf
