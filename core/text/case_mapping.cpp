// Full, locale-independent case mapping as the page's toUpperCase and toLowerCase do it, through
// ICU (the window's engine uses ICU too): "ß" to "SS", "İ" to "i" and a combining dot, a final
// capital sigma to "ς". Malformed bytes are carried through unchanged, and ASCII is mapped
// without a call into ICU, since nearly all text is ASCII.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

// One code point's full mapping, in UTF-16 units; false when ICU cannot map it.
bool mapOne(char32_t cp, bool lower, std::array<UChar, 8>& out, int32_t& length) {
  std::array<UChar, 2> in{};
  int32_t inLength = 0;
  U16_APPEND_UNSAFE(in.data(), inLength, cp);
  UErrorCode status = U_ZERO_ERROR;
  length = lower ? u_strToLower(out.data(), static_cast<int32_t>(out.size()), in.data(), inLength,
                                "", &status)
                 : u_strToUpper(out.data(), static_cast<int32_t>(out.size()), in.data(), inLength,
                                "", &status);
  return U_SUCCESS(status) && length <= static_cast<int32_t>(out.size());
}

void appendUtf16(std::string& out, const UChar* units, int32_t length) {
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(units, i, length, c);
    utf8::append(out, static_cast<char32_t>(c));
  }
}

bool isCased(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CASED);
}

bool isCaseIgnorable(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_CASE_IGNORABLE);
}

constexpr char32_t kCapitalSigma = 0x3A3;

// A capital sigma ends a word when a cased letter comes before it and none after it (case-
// ignorable marks and apostrophes looked through); it then lowers to the final form.
bool isFinalSigma(std::string_view text, std::size_t pos, std::size_t len) {
  bool casedBefore = false;
  for (std::size_t i = pos; i > 0;) {
    std::size_t start = i - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t n;
    char32_t cp = utf8::decodeAt(text, start, n);
    i = start;
    if (cp != utf8::kInvalid && isCaseIgnorable(cp)) continue;
    casedBefore = cp != utf8::kInvalid && isCased(cp);
    break;
  }
  if (!casedBefore) return false;
  for (std::size_t i = pos + len; i < text.size();) {
    std::size_t n;
    char32_t cp = utf8::decodeAt(text, i, n);
    i += n;
    if (cp != utf8::kInvalid && isCaseIgnorable(cp)) continue;
    return cp == utf8::kInvalid || !isCased(cp);
  }
  return true;
}

std::string mapCase(std::string_view text, bool lower) {
  std::string out;
  out.reserve(text.size());
  std::array<UChar, 8> mapped;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      char c = text[i++];
      if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (!lower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      out += c;
      continue;
    }
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    int32_t length = 0;
    if (cp == utf8::kInvalid) {
      out += text[i];
    } else if (lower && cp == kCapitalSigma && isFinalSigma(text, i, len)) {
      utf8::append(out, 0x3C2);
    } else if (mapOne(cp, lower, mapped, length)) {
      appendUtf16(out, mapped.data(), length);
    } else {
      utf8::append(out, cp);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string toUpperFull(std::string_view text) {
  return mapCase(text, false);
}

std::string toLowerFull(std::string_view text) {
  return mapCase(text, true);
}

std::size_t lowerCaseUtf16Length(char32_t cp) {
  if (cp == utf8::kInvalid) return 1;
  if (cp < 0x80) return 1;
  std::array<UChar, 8> mapped;
  int32_t length = 0;
  if (mapOne(cp, true, mapped, length)) return static_cast<std::size_t>(length);
  return cp >= 0x10000 ? 2 : 1;
}

}  // namespace velnor
