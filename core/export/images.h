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

// Decodes a WebP picture; nothing when the bytes are not one.
std::optional<Rgba> decodeWebp(const std::vector<uint8_t>& bytes);
// RGB rows with transparency laid over white (PDF images here carry no mask).
std::vector<uint8_t> flattenOnWhite(const Rgba& image);
// A PNG file of the picture. Its image data is deflate-framed but not compressed: the archive
// that carries it compresses the entry anyway.
std::string encodePng(const Rgba& image);

}  // namespace velnor::images
