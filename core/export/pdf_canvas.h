#pragma once
// The PDF drawing facility the layout draws on: A4 pages, positions in millimetres from the
// top-left corner (a text's y is its baseline), the standard Helvetica fonts, grey levels
// 0-255. Font and grey are document-wide state, as in a pen: setting them once holds for every
// later text on any page. Texts are printable UTF-8 (pdf_text.h). Internal to the exports.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::pdf {

constexpr double kPageWidthMm = 210;
constexpr double kPageHeightMm = 297;

enum class Align { Left, Center, Right };

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Appends a page and makes it the current one.
  virtual void addPage() = 0;
  // Inserts a page before page `number` (from 1) and makes it current.
  virtual void insertPageBefore(int number) = 0;
  virtual void setPage(int number) = 0;
  virtual int pageCount() const = 0;
  virtual void setFont(bool bold, double sizePt) = 0;
  virtual void setGrey(int level) = 0;
  // Draws `text` with its left edge, centre or right edge at x.
  virtual void text(std::string_view utf8, double xMm, double yMm, Align align) = 0;
  // Draws a PNG, JPEG or WebP picture stretched over the box; false when it cannot be drawn.
  virtual bool image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
                     double hMm) = 0;
  // The finished document.
  virtual std::string save() = 0;
};

// The characters a document prints, by style.
struct UsedCharacters {
  std::vector<char32_t> regular, bold;  // sorted, each once
};

// The real facility (libharu). Content streams are left uncompressed; pictures are compressed.
// When every used character fits the standard fonts they are used (nothing is embedded);
// otherwise the shipped fonts are embedded, reduced to the used characters.
std::unique_ptr<Canvas> makeHaruCanvas(const UsedCharacters& used = {});

}  // namespace velnor::pdf
