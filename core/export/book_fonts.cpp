/*
 * Turns a serif family's font files into tables that can be read without HarfBuzz: character to
 * glyph, glyph to advance, and the metrics of a PDF font descriptor. FaceSet::get looks up the
 * family's four file names, loads each through Face::load and keeps the finished set for the life
 * of the program. Face::load scales its measures to 1/1000 em and holds on to the HarfBuzz face,
 * which Face::subset needs later to cut the font down to the glyphs used.
 */
#include "core/export/book_fonts.h"

#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <map>
#include <mutex>

#include "core/export/font_subset.h"
#include "core/export/pdf_fonts.h"

namespace velnor::book {

// Both destroy calls accept null, so a load that stops at an unreadable file still cleans up.
struct Face::Hb {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  ~Hb() {
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

// Defined here because the header only declares Hb, and unique_ptr needs the full type to delete
// it.
Face::~Face() = default;

const std::vector<std::string>& bodyFontIds() {
  static const std::vector<std::string> ids = {"noto-serif", "liberation-serif", "dejavu-serif"};
  return ids;
}

// Each list follows the order of Style's values, since FaceSet::get stores file i as style i;
// reordering one would swap, say, bold and italic.
std::vector<std::string> bodyFontFiles(const std::string& id) {
  if (id == "noto-serif")
    return {"NotoSerif-Regular.ttf", "NotoSerif-Bold.ttf", "NotoSerif-Italic.ttf",
            "NotoSerif-BoldItalic.ttf"};
  if (id == "liberation-serif")
    return {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
            "LiberationSerif-BoldItalic.ttf"};
  if (id == "dejavu-serif")
    return {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
            "DejaVuSerif-BoldItalic.ttf"};
  return {};
}

std::unique_ptr<Face> Face::load(const std::string& path) {
  std::unique_ptr<Face> f(new Face());
  f->hb_ = std::make_unique<Hb>();
  f->hb_->blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!f->hb_->blob) return nullptr;
  hb_face_t* face = f->hb_->face = hb_face_create(f->hb_->blob, 0);
  const double upem = hb_face_get_upem(face);
  hb_font_t* font = hb_font_create(face);
  // The font keeps HarfBuzz's default scale, the units per em, so values arrive in font units: at
  // 2048 per em, 1229 becomes 600.
  auto em = [&](double v) { return static_cast<int>(std::lround(v * 1000.0 / upem)); };

  // Every character of the face, at once: the layout looks them up for each letter it sets.
  hb_set_t* unicodes = hb_set_create();
  hb_face_collect_unicodes(face, unicodes);
  for (hb_codepoint_t cp = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &cp);) {
    hb_codepoint_t g = 0;
    // A glyph number above 16 bits cannot be stored, so its character stays at 0, as missing.
    if (!hb_font_get_nominal_glyph(font, cp, &g) || g > 0xFFFF) continue;
    if (cp < 0x10000)
      f->bmp_[cp] = static_cast<uint16_t>(g);
    else
      f->astral_[cp] = static_cast<uint16_t>(g);
  }
  hb_set_destroy(unicodes);
  unsigned glyphs = hb_face_get_glyph_count(face);
  f->advances_.resize(glyphs);
  for (unsigned g = 0; g < glyphs; ++g)
    f->advances_[g] = static_cast<uint16_t>(em(hb_font_get_glyph_h_advance(font, g)));

  hb_font_extents_t extents{};
  hb_font_get_h_extents(font, &extents);
  FaceMetrics& m = f->metrics_;
  m.ascent = em(extents.ascender);
  m.descent = em(extents.descender);
  hb_position_t cap = 0;
  m.capHeight = hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)
                    ? em(cap)
                    : m.ascent * 7 / 10;
  // The font's box from its head table (bytes 36 to 43: xMin, yMin, xMax, yMax).
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &length));
  // Big-endian signed 16-bit values: bytes FF 38 give -200 font units. A table too short to hold
  // them yields the box -200, -200, 1000, 1000.
  for (int i = 0; i < 4; ++i)
    m.bbox[i] = length >= 44 ? em(static_cast<int16_t>(bytes[36 + 2 * i] << 8 | bytes[37 + 2 * i]))
                             : (i < 2 ? -200 : 1000);
  hb_blob_destroy(head);
  float slant = hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE);
  m.italicAngle = slant;
  m.italic = hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0.5f;

  char name[128];
  unsigned size = sizeof name;
  f->psName_ =
      hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name)
          ? std::string(name)
          : "Serif";
  // Left in, these characters would end a PDF name or change how it is read.
  for (char& c : f->psName_)
    if (c == ' ' || c == '/' || c == '(' || c == ')' || c == '[' || c == ']' || c == '<' ||
        c == '>' || c == '{' || c == '}' || c == '%' || c == '#')
      c = '-';
  hb_font_destroy(font);
  return f;
}

std::string Face::subset(const std::vector<uint16_t>& glyphs) const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return {};
  hb_set_t* set = hb_subset_input_glyph_set(input);
  for (uint16_t g : glyphs) hb_set_add(set, g);
  // Glyphs keep their numbers, so the pages can name them as the full face does; hinting only
  // matters on screens at small sizes.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  return subsetFaceBytes(hb_->face, input);
}

const FaceSet* FaceSet::get(const std::string& id) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<FaceSet>> loaded;
  // Held while loading too, so a second caller waits instead of reading the same files again. Sets
  // are never removed, so returned pointers stay valid.
  std::lock_guard lock(mutex);
  auto it = loaded.find(id);
  if (it != loaded.end()) return it->second.get();
  std::vector<std::string> files = bodyFontFiles(id);
  if (files.empty()) return nullptr;
  auto set = std::make_unique<FaceSet>();
  for (int i = 0; i < kStyles; ++i) {
    set->faces_[i] = Face::load((pdf::ShippedFonts::folder() / files[i]).string());
    if (!set->faces_[i]) return nullptr;  // tried again next time: the files may be restored
  }
  return (loaded[id] = std::move(set)).get();
}

}  // namespace velnor::book
