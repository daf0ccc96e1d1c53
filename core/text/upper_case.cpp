/*
 * Upper-cases UTF-8 text one code point at a time by table lookup. A code point with an entry is
 * replaced by the sequence listed there; others are written back unchanged.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

// Only the first "length" slots of "upper" are written out.
struct UpperMapping {
  uint32_t cp;
  uint8_t length;
  uint32_t upper[3];
};

// The binary search below needs ascending "cp" order.
constexpr UpperMapping kUpper[] = {
#include "core/text/upper_case_table.inc"
};

}  // namespace

std::string toUpperFull(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    if (cp == utf8::kInvalid) {
      // kInvalid must not reach utf8::append, which encodes without checking.
      out += text[i];
    } else {
      auto it = std::lower_bound(std::begin(kUpper), std::end(kUpper), static_cast<uint32_t>(cp),
                                 [](const UpperMapping& m, uint32_t v) { return m.cp < v; });
      if (it != std::end(kUpper) && it->cp == cp) {
        for (int k = 0; k < it->length; ++k) utf8::append(out, it->upper[k]);
      } else {
        utf8::append(out, cp);
      }
    }
    i += len;
  }
  return out;
}

}  // namespace velnor
