/*
 * Takes a picture's data URL apart and decodes its payload, giving either a fully filled
 * CoverImage or nothing. parseCoverImage checks the text from left to right (prefix, subtype,
 * marker, payload on one line) and decodes the Base64 last, so the result is built once every
 * check has passed. No state is kept between calls.
 */
#include <array>
#include <cctype>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

// Base64 as the page decodes it (forgiving: ASCII white space skipped, padding optional);
// nothing when the text is not Base64.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
  std::string data;
  data.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') data += c;
  // Padding comes off only when the length is a multiple of four, and at most two signs of it; an
  // "=" left after that fails the alphabet test below.
  if (data.size() % 4 == 0 && !data.empty() && data.back() == '=') {
    data.pop_back();
    if (!data.empty() && data.back() == '=') data.pop_back();
  }
  // A single character left over carries 6 bits, too few for a byte.
  if (data.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(data.size() * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : data) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // Each character completes at most one byte. "TQ" is 19 then 16, 12 bits in all: 0x4D goes out
    // and the last 4 bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

bool isLineTerminator(std::string_view s, std::size_t pos, std::size_t& len) {
  char32_t cp = utf8::decodeAt(s, pos, len);
  return cp == '\n' || cp == '\r' || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::optional<CoverImage> parseCoverImage(std::string_view value) {
  constexpr std::string_view kPrefix = "data:image/";
  constexpr std::string_view kMarker = ";base64,";
  if (value.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::size_t i = kPrefix.size();
  std::size_t subtypeStart = i;
  while (i < value.size() &&
         (std::isalnum(static_cast<unsigned char>(value[i])) || value[i] == '_'))
    ++i;
  if (i == subtypeStart || value.substr(i, kMarker.size()) != kMarker) return std::nullopt;
  std::string_view subtype = value.substr(subtypeStart, i - subtypeStart);
  std::string_view payload = value.substr(i + kMarker.size());
  if (payload.empty()) return std::nullopt;
  // decodeBase64 would skip a line feed or carriage return, so the one-line rule has to be
  // enforced before it runs.
  for (std::size_t p = 0; p < payload.size();) {
    std::size_t len;
    if (isLineTerminator(payload, p, len)) return std::nullopt;
    p += len;
  }
  auto bytes = decodeBase64(payload);
  if (!bytes) return std::nullopt;
  CoverImage cover;
  cover.dataUrl = std::string(value);
  cover.mimeType = "image/" + std::string(subtype);
  // The comparison is case-sensitive: "JPEG" keeps its own spelling as the extension.
  cover.ext = subtype == "jpeg" ? "jpg" : std::string(subtype);
  cover.base64 = std::string(payload);
  cover.bytes = std::move(*bytes);
  return cover;
}

}  // namespace velnor
