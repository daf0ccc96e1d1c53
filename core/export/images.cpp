/*
 * Identifies PNG, JPEG and WebP pictures by their bytes, reads their sizes, turns PNG and WebP
 * into RGBA pixels, and turns pixels into flat RGB or a new PNG. Both decoders go through sniff
 * and decodable first, so the stated size is checked before pixel memory is allocated. Bad input
 * comes back as an empty optional. The encoder appends to strings, closing each chunk with a
 * checksum from a table built on first use.
 */
#include "core/export/images.h"

#include <png.h>
#include <webp/decode.h>

#include <array>

namespace velnor::images {
namespace {

// One entry per byte value, each the result of eight shift-and-xor steps. For n = 128, seven
// shifts bring the bit down to 1 and the eighth step gives 0xEDB88320.
const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Covers data from `from` to its end. The register starts as all ones and is inverted at the end,
// so an empty range gives 0.
uint32_t crc32(const std::string& data, std::size_t from) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i)
    c = crcTable()[(c ^ static_cast<uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG stores its numbers: 300 becomes 00 00 01 2C.
void put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because the checksum covers the type and data but not the
  // length.
  std::size_t start = out.size();
  out += type;
  out += data;
  put32(out, crc32(out, start));
}

}  // namespace

// Each size test stands before the indexing it protects. Bytes 4 to 7 of a WebP hold the RIFF
// size, which varies, so they are not compared.
Kind sniff(const std::vector<uint8_t>& b) {
  if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return Kind::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Kind::Jpeg;
  if (b.size() >= 12 && b[0] == 'R' && b[1] == 'I' && b[2] == 'F' && b[3] == 'F' && b[8] == 'W' &&
      b[9] == 'E' && b[10] == 'B' && b[11] == 'P')
    return Kind::Webp;
  return Kind::Unknown;
}

namespace {

// The caller must make sure that at + 3 is inside the vector; nothing is checked here.
uint32_t be32(const std::vector<uint8_t>& b, std::size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

// The frame header (SOF0…SOF15 but DHT, JPG and DAC) carries the size; other segments are skipped
// by their lengths.
std::optional<Dimensions> jpegDimensions(const std::vector<uint8_t>& b) {
  // Skips the two-byte start marker that sniff has already matched.
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return std::nullopt;
    uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    // The length counts its own two bytes, so less than 2 is damage. A segment at offset 2 with
    // length 16 puts the next marker at 2 + 2 + 16 = 20.
    std::size_t length = (std::size_t{b[i + 2]} << 8) | b[i + 3];
    if (length < 2) return std::nullopt;
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || i + 9 > b.size()) return std::nullopt;
      // Height comes before width in the frame, after one precision byte. Bytes 04 38 at i + 5
      // give a height of 1080.
      Dimensions d{(uint32_t{b[i + 7]} << 8) | b[i + 8], (uint32_t{b[i + 5]} << 8) | b[i + 6]};
      if (d.width == 0 || d.height == 0) return std::nullopt;
      return d;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image ends before a frame
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Dimensions> dimensions(const std::vector<uint8_t>& bytes) {
  switch (sniff(bytes)) {
    case Kind::Png: {
      // The signature, then the IHDR chunk: length, type, width, height.
      if (bytes.size() < 24 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return std::nullopt;
      // 8 signature bytes, 4 of length and 4 of type put the width at 16 and the height at 20.
      Dimensions d{be32(bytes, 16), be32(bytes, 20)};
      if (d.width == 0 || d.height == 0) return std::nullopt;
      return d;
    }
    case Kind::Jpeg:
      return jpegDimensions(bytes);
    case Kind::Webp: {
      int width = 0, height = 0;
      if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return std::nullopt;
      return Dimensions{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    }
    case Kind::Unknown:
      break;
  }
  return std::nullopt;
}

bool decodable(const std::vector<uint8_t>& bytes) {
  std::optional<Dimensions> d = dimensions(bytes);
  // Widened before multiplying: in 32 bits, 65536 by 65536 would wrap to 0 and pass the limit.
  return d && uint64_t{d->width} * d->height <= kMaxDecodedPixels;
}

std::optional<Rgba> decodePng(const std::vector<uint8_t>& bytes) {
  if (sniff(bytes) != Kind::Png || !decodable(bytes)) return std::nullopt;
  // libpng's simplified reader keeps its own error recovery: a damaged file fails the call
  // instead of ending the process, as the library's default handler would.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    png_image_free(&png);
    return std::nullopt;
  }
  if (uint64_t{png.width} * png.height > kMaxDecodedPixels) {
    png_image_free(&png);
    return std::nullopt;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  png.format = PNG_FORMAT_RGBA;
  Rgba image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 asks for tightly packed rows. On success this call also releases the
  // reader's own state.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

std::optional<Rgba> decodeWebp(const std::vector<uint8_t>& bytes) {
  if (sniff(bytes) != Kind::Webp || !decodable(bytes)) return std::nullopt;
  int width = 0, height = 0;
  uint8_t* data = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
  if (!data) return std::nullopt;
  Rgba image;
  image.width = width;
  image.height = height;
  // The buffer belongs to libwebp, so the pixels are copied out before WebPFree.
  image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
  WebPFree(data);
  return image;
}

std::vector<uint8_t> flattenOnWhite(const Rgba& image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    unsigned alpha = image.pixels[i + 3];
    // Adding 127 rounds to the nearest value. Colour 100 at alpha 128 gives (12800 + 32385 + 127)
    // / 255 = 177; alpha 0 gives 255 and alpha 255 keeps the colour.
    for (int c = 0; c < 3; ++c)
      rgb.push_back(
          static_cast<uint8_t>((image.pixels[i + c] * alpha + 255 * (255 - alpha) + 127) / 255));
  }
  return rgb;
}

// The pixels must hold width * height * 4 bytes, as rows are copied without a bounds check.
std::string encodePng(const Rgba& image) {
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<uint32_t>(image.width));
  put32(header, static_cast<uint32_t>(image.height));
  header += '\x08';  // 8 bits per channel
  header += '\x06';  // RGBA
  // Compression, filter and interlace methods, all 0. Built by count because a literal would stop
  // at its first zero.
  header += std::string(3, '\0');
  chunk(out, "IHDR", header);

  // Scanlines, each led by filter type 0, in stored deflate blocks of at most 65535 bytes.
  std::string raw;
  std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  raw.reserve((rowBytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + y * rowBytes, rowBytes);
  }
  std::string z = "\x78\x01";
  // Adler-32 over the raw scanlines, not the framed blocks. Reducing at each byte keeps both sums
  // below 65521, so they fit 16 bits each in the trailer.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t pos = 0;
  // The body runs at least once, so even empty data gets a final block. 70000 bytes give a block
  // of 65535 with flag 0, then one of 4465 with flag 1.
  do {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    // Low byte first, unlike put32, followed by the complement: 4465 (0x1171) is written 71 11 8E
    // EE.
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  put32(z, (b << 16) | a);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace velnor::images
