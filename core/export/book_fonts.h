#pragma once
// The book's body faces: one serif family in regular, bold, italic and bold italic, shipped in
// "fonts" beside the program (the build copies them from Debian's font packages). Each face
// maps characters to glyphs with their advances in 1/1000 em, gives the metrics a PDF font
// descriptor needs, and reduces itself to the glyphs a document draws.
//
// Loaded once per family and never changed afterwards: safe to read from any thread. Internal
// to the exports.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velnor::book {

// The bits are those of the bold and italic text marks (core/text/formatted_text.h).
enum class Style : uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
constexpr int kStyles = 4;

// The families offered, by settings id: "noto-serif" (the default), "liberation-serif",
// "dejavu-serif".
const std::vector<std::string>& bodyFontIds();
// The file names of a family's four faces, by style; empty for an unknown id.
std::vector<std::string> bodyFontFiles(const std::string& id);

struct FaceMetrics {
  int ascent, descent, capHeight;  // 1/1000 em; descent is negative
  int bbox[4];                     // 1/1000 em
  double italicAngle;
  bool italic;
};

class Face {
 public:
  ~Face();
  // Glyph 0 when the face lacks the character.
  uint16_t glyph(char32_t cp) const {
    if (cp < 0x10000) return bmp_[cp];
    auto it = astral_.find(cp);
    return it == astral_.end() ? 0 : it->second;
  }
  uint16_t advance(uint16_t glyph) const { return glyph < advances_.size() ? advances_[glyph] : 0; }
  const FaceMetrics& metrics() const { return metrics_; }
  const std::string& postscriptName() const { return psName_; }
  // The face reduced to the given glyphs, which keep their numbers; empty on failure.
  std::string subset(const std::vector<uint16_t>& glyphs) const;

  static std::unique_ptr<Face> load(const std::string& path);

 private:
  Face() = default;
  struct Hb;
  std::unique_ptr<Hb> hb_;
  std::vector<uint16_t> bmp_ = std::vector<uint16_t>(0x10000, 0);
  std::unordered_map<char32_t, uint16_t> astral_;
  std::vector<uint16_t> advances_;
  FaceMetrics metrics_{};
  std::string psName_;
};

class FaceSet {
 public:
  // The family `id` from the fonts folder beside the program; null when it is unknown or a file
  // is missing.
  static const FaceSet* get(const std::string& id);
  const Face& face(Style s) const { return *faces_[static_cast<int>(s)]; }

 private:
  std::unique_ptr<Face> faces_[kStyles];
};

}  // namespace velnor::book
