#pragma once
// Picture conversions for the writers; internal to the exports.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velnor::images {

enum class Kind { Png, Jpeg, Webp, Unknown };
// Recognises a picture by its first bytes rather than by the name it came with.
Kind sniff(const std::vector<uint8_t>& bytes);

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes per pixel, rows top to bottom
};

struct Dimensions {
  uint32_t width = 0;
  uint32_t height = 0;
};
// Width and height as the picture's header states them, read without decoding anything; nothing
// when the header is missing or damaged.
std::optional<Dimensions> dimensions(const std::vector<uint8_t>& bytes);

// The most pixels a picture may have to be decoded (a 40-megapixel photograph). A larger cover is
// left out of the export rather than decoded: its header alone can claim gigabytes.
constexpr uint64_t kMaxDecodedPixels = 40'000'000;
// True when the header can be read and states at most kMaxDecodedPixels.
bool decodable(const std::vector<uint8_t>& bytes);

// Decodes a WebP or PNG picture; nothing when the bytes are not one, are damaged, or are larger
// than kMaxDecodedPixels. A damaged picture never ends the process.
std::optional<Rgba> decodeWebp(const std::vector<uint8_t>& bytes);
std::optional<Rgba> decodePng(const std::vector<uint8_t>& bytes);
// RGB rows with transparency laid over white (PDF images here carry no mask).
std::vector<uint8_t> flattenOnWhite(const Rgba& image);
// A PNG file of the picture. Its image data is deflate-framed but not compressed: the archive
// that carries it compresses the entry anyway.
std::string encodePng(const Rgba& image);

}  // namespace velnor::images
