#pragma once
// The TrueType fonts shipped beside the program for text the standard Helvetica fonts cannot
// print: Liberation Sans (Helvetica's widths), with DejaVu Sans for the characters it lacks, each
// in regular, bold, italic (oblique) and bold italic. Internal to the exports.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/export/pdf_canvas.h"

namespace velnor::pdf {

enum class Source : uint8_t { Main, Fallback };

// How one character is printed in a style: by which font, as which character (the replacement
// mark when no shipped font has it), and its advance in 1/1000 em.
struct Glyph {
  Source source;
  char32_t drawn;
  uint16_t units;
};

class ShippedFonts {
 public:
  // Loaded once, from the "fonts" folder beside the running program; null when a file is missing.
  static const ShippedFonts* get();
  static std::filesystem::path folder();

  Glyph glyph(char32_t cp, FontStyle style) const;
  // The font reduced to the given characters, as TrueType bytes; empty on failure.
  std::string subset(Source source, FontStyle style, const std::vector<char32_t>& characters) const;

  ~ShippedFonts();
  struct Face;

 private:
  ShippedFonts() = default;
  std::unique_ptr<Face> faces_[2 * kFontStyles];  // main faces by style, then the fallback ones
};

}  // namespace velnor::pdf
