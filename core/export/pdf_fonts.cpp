/*
 * Loads the shipped faces once and answers from them which font draws a character, how wide it is,
 * and what a font cut down to some characters looks like. get builds the one shared instance;
 * glyph and subset only read it. The characters passed to subset should be the drawn ones that
 * glyph returned for the same source and style, since a substituted character is not in the font.
 */
#include "core/export/pdf_fonts.h"

#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <system_error>

#include "core/export/font_subset.h"

namespace velnor::pdf {

struct ShippedFonts::Face {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  ~Face() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  bool has(char32_t cp) const {
    hb_codepoint_t g;
    return hb_font_get_nominal_glyph(font, cp, &g);
  }
  // The font's scale is set to upem, so advances arrive in font units. An advance of 1139 at 2048
  // units per em gives 556.
  uint16_t units(char32_t cp) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, cp, &g);
    double advance = hb_font_get_glyph_h_advance(font, g);
    return static_cast<uint16_t>(std::lround(advance * 1000.0 / upem));
  }
};

namespace {

constexpr int kFaces = 2 * kFontStyles;
// The order is part of the contract with slot: main faces by FontStyle value, then the fallback
// ones.
constexpr const char* kFiles[kFaces] = {"LiberationSans-Regular.ttf",
                                        "LiberationSans-Bold.ttf",
                                        "LiberationSans-Italic.ttf",
                                        "LiberationSans-BoldItalic.ttf",
                                        "DejaVuSans.ttf",
                                        "DejaVuSans-Bold.ttf",
                                        "DejaVuSans-Oblique.ttf",
                                        "DejaVuSans-BoldOblique.ttf"};
constexpr char32_t kReplacement = 0xFFFD;

// Fallback with Bold is 4 + 1 = 5, DejaVuSans-Bold.ttf.
int slot(Source source, FontStyle style) {
  return (source == Source::Fallback ? kFontStyles : 0) + static_cast<int>(style);
}

}  // namespace

// Defined here because destroying the faces needs the complete Face type, which the header only
// declares.
ShippedFonts::~ShippedFonts() = default;

std::filesystem::path ShippedFonts::folder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the folder is looked for in the working directory.
  return ec ? std::filesystem::path("fonts") : exe.parent_path() / "fonts";
}

// The static runs its initialiser once, even with several threads. A failed load is remembered as
// null and not tried again; a successful one lives until the process ends.
const ShippedFonts* ShippedFonts::get() {
  static const ShippedFonts* fonts = []() -> const ShippedFonts* {
    auto* loaded = new ShippedFonts();
    for (int i = 0; i < kFaces; ++i) {
      std::string path = (folder() / kFiles[i]).string();
      auto face = std::make_unique<Face>();
      face->blob = hb_blob_create_from_file_or_fail(path.c_str());
      if (!face->blob) {
        // One missing file gives up the whole set, so glyph can rely on every slot being filled.
        delete loaded;
        return nullptr;
      }
      face->face = hb_face_create(face->blob, 0);
      face->upem = hb_face_get_upem(face->face);
      face->font = hb_font_create(face->face);
      hb_font_set_scale(face->font, static_cast<int>(face->upem), static_cast<int>(face->upem));
      loaded->faces_[i] = std::move(face);
    }
    return loaded;
  }();
  return fonts;
}

Glyph ShippedFonts::glyph(char32_t cp, FontStyle style) const {
  const Face& main = *faces_[slot(Source::Main, style)];
  if (main.has(cp)) return {Source::Main, cp, main.units(cp)};
  const Face& fallback = *faces_[slot(Source::Fallback, style)];
  if (fallback.has(cp)) return {Source::Fallback, cp, fallback.units(cp)};
  if (fallback.has(kReplacement))
    return {Source::Fallback, kReplacement, fallback.units(kReplacement)};
  // The last resort when even the fallback face lacks the replacement mark.
  return {Source::Main, U'?', main.units(U'?')};
}

std::string ShippedFonts::subset(Source source, FontStyle style,
                                 const std::vector<char32_t>& characters) const {
  const Face& f = *faces_[slot(source, style)];
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  // Empty bytes are the sign of failure for the caller.
  if (!input) return {};
  hb_set_t* unicodes = hb_subset_input_unicode_set(input);
  for (char32_t cp : characters) hb_set_add(unicodes, cp);
  // Hinting only matters on screens at small sizes; dropping it halves the embedded bytes.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
  return subsetFaceBytes(f.face, input);
}

}  // namespace velnor::pdf
