#pragma once
// The PDF drawing facility the layout draws on: A4 pages, positions in millimetres from the
// top-left corner (a text's y is its baseline), the standard Helvetica fonts in four styles,
// grey levels 0-255. Font and grey are document-wide state, as in a pen: setting them once holds
// for every later text and line on any page. Texts are printable UTF-8 (pdf_text.h). Internal to
// the exports.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::pdf {

constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;

enum class Align { Left, Center, Right };

// The bits are those of the bold and italic text marks (core/text/formatted_text.h).
enum class FontStyle : uint8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
constexpr int kFontStyles = 4;

constexpr bool isBold(FontStyle s) {
  return (static_cast<uint8_t>(s) & 1) != 0;
}

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Appends a page and makes it the current one.
  virtual void addPage() = 0;
  // Inserts a page before page `number` (from 1) and makes it current.
  virtual void insertPageBefore(int number) = 0;
  virtual void setPage(int number) = 0;
  virtual int pageCount() const = 0;
  virtual void setFont(FontStyle style, double sizePt) = 0;
  virtual void setGrey(int level) = 0;
  // Draws `text` with its left edge, centre or right edge at x.
  virtual void text(std::string_view utf8, double xMm, double yMm, Align align) = 0;
  // The next piece of a line in another font or grey: drawn from x, where the text just drawn
  // ends by the layout's widths, as if text(utf8, x, y, Align::Left); a facility may join the
  // two.
  virtual void continueText(std::string_view utf8, double xMm, double yMm) = 0;
  // A straight line `widthPt` thick in the current grey (underlines, rules).
  virtual void line(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double widthPt) = 0;
  // Draws a PNG, JPEG or WebP picture stretched over the box; false when it cannot be drawn.
  virtual bool image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
                     double hMm) = 0;
  // The finished document.
  virtual std::string save() = 0;
};

// The characters a document prints, by style (indexed by FontStyle).
struct UsedCharacters {
  std::vector<char32_t> byStyle[kFontStyles];  // sorted, each once
  const std::vector<char32_t>& of(FontStyle s) const { return byStyle[static_cast<int>(s)]; }
};

// The real facility (libharu). Content streams are left uncompressed; pictures are compressed.
// When every used character fits the standard fonts they are used (nothing is embedded, and an
// oblique face is loaded only when a text uses it); otherwise the shipped fonts are embedded,
// reduced to the used characters.
std::unique_ptr<Canvas> makeHaruCanvas(const UsedCharacters& used = {});

}  // namespace velnor::pdf
