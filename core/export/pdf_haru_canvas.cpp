#include <hpdf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/error.h"
#include "core/export/images.h"
#include "core/export/pdf_canvas.h"
#include "core/export/pdf_fonts.h"
#include "core/export/pdf_text.h"
#include "core/text/utf8.h"

namespace velnor::pdf {
namespace {

// libharu reports failures through a callback; remember the last one and check return codes.
void onHaruError(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
  auto* slot = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(user);
  *slot = {error, detail};
}

double pt(double mm) {
  return mm * kPointsPerMm;
}

class HaruCanvas : public Canvas {
 public:
  explicit HaruCanvas(const UsedCharacters& used) {
    doc_ = HPDF_New(onHaruError, &lastError_);
    if (!doc_) throw Error::format("Could not start the PDF document.");
    HPDF_SetCompressionMode(doc_, HPDF_COMP_IMAGE);
    // Without the shipped fonts, text falls back to the standard ones and "?".
    if (needsEmbedding(used)) shipped_ = ShippedFonts::get();
    if (shipped_) {
      // Text in these fonts takes four hex digits a character; compressed, a novel stays small.
      HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
      HPDF_UseUTFEncodings(doc_);
      for (int style = 0; style < kFontStyles; ++style)
        embed(used.byStyle[style], static_cast<FontStyle>(style));
      return;
    }
    // The oblique faces only when a text uses them, so a story without italics keeps its file
    // byte for byte.
    constexpr const char* kStandard[kFontStyles] = {"Helvetica", "Helvetica-Bold",
                                                    "Helvetica-Oblique", "Helvetica-BoldOblique"};
    for (int style = 0; style < kFontStyles; ++style)
      if (style < 2 || !used.byStyle[style].empty())
        fonts_[style] = HPDF_GetFont(doc_, kStandard[style], "WinAnsiEncoding");
    check("Could not load the Helvetica fonts");
  }
  ~HaruCanvas() override { HPDF_Free(doc_); }

  void addPage() override {
    closeText();
    HPDF_Page page = HPDF_AddPage(doc_);
    setUp(page);
    pages_.push_back({page});
    current_ = static_cast<int>(pages_.size()) - 1;
  }

  void insertPageBefore(int number) override {
    closeText();
    HPDF_Page page = HPDF_InsertPage(doc_, pages_.at(number - 1).page);
    setUp(page);
    pages_.insert(pages_.begin() + (number - 1), {page});
    current_ = number - 1;
  }

  void setPage(int number) override {
    closeText();
    current_ = number - 1;
  }
  int pageCount() const override { return static_cast<int>(pages_.size()); }
  void setFont(FontStyle style, double sizePt) override {
    style_ = style;
    size_ = sizePt;
  }
  void setGrey(int level) override { grey_ = level; }

  void text(std::string_view utf8, double xMm, double yMm, Align align) override {
    if (utf8.empty()) return;
    PageState& p = pages_.at(current_);
    double x = xMm;
    if (align != Align::Left) {
      double width = textWidthMm(utf8, style_, size_);
      x -= align == Align::Center ? width / 2 : width;
    }
    closeText();
    HPDF_Page_BeginText(p.page);
    openText_ = current_;
    penUp(p);
    if (shipped_) {
      drawRuns(p, utf8, x, yMm);
    } else {
      HPDF_Page_MoveTextPos(p.page, static_cast<HPDF_REAL>(pt(x)),
                            static_cast<HPDF_REAL>(pt(kPageHeightMm - yMm)));
      std::string z = toWinAnsi(utf8);
      HPDF_Page_ShowText(p.page, z.c_str());
    }
    check("Could not draw text");
  }

  void continueText(std::string_view utf8, double xMm, double yMm) override {
    if (openText_ != current_) return text(utf8, xMm, yMm, Align::Left);
    if (utf8.empty()) return;
    PageState& p = pages_.at(current_);
    penUp(p);
    if (shipped_) {
      drawRuns(p, utf8, xMm, yMm);
    } else {
      // The standard fonts advance by the widths the layout measures with: the text goes on
      // where the previous one ended, with no move.
      std::string z = toWinAnsi(utf8);
      HPDF_Page_ShowText(p.page, z.c_str());
    }
    check("Could not draw text");
  }

  void line(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double widthPt) override {
    closeText();
    PageState& p = pages_.at(current_);
    if (p.strokeGrey != grey_) {
      HPDF_Page_SetGrayStroke(p.page, static_cast<HPDF_REAL>(grey_ / 255.0));
      p.strokeGrey = grey_;
    }
    if (p.lineWidth != widthPt) {
      HPDF_Page_SetLineWidth(p.page, static_cast<HPDF_REAL>(widthPt));
      p.lineWidth = widthPt;
    }
    HPDF_Page_MoveTo(p.page, static_cast<HPDF_REAL>(pt(x1Mm)),
                     static_cast<HPDF_REAL>(pt(kPageHeightMm - y1Mm)));
    HPDF_Page_LineTo(p.page, static_cast<HPDF_REAL>(pt(x2Mm)),
                     static_cast<HPDF_REAL>(pt(kPageHeightMm - y2Mm)));
    HPDF_Page_Stroke(p.page);
    check("Could not draw a line");
  }

  bool image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
             double hMm) override {
    closeText();
    HPDF_Image img = nullptr;
    // PNG and WebP are decoded here rather than by libharu, whose PNG reader ends the process on
    // a damaged file; the size in the header is checked before any decoding.
    auto raw = [&](const std::optional<images::Rgba>& decoded) -> HPDF_Image {
      if (!decoded) return nullptr;
      std::vector<uint8_t> rgb = images::flattenOnWhite(*decoded);
      return HPDF_LoadRawImageFromMem(doc_, rgb.data(), static_cast<HPDF_UINT>(decoded->width),
                                      static_cast<HPDF_UINT>(decoded->height), HPDF_CS_DEVICE_RGB,
                                      8);
    };
    switch (images::sniff(bytes)) {
      case images::Kind::Png:
        img = raw(images::decodePng(bytes));
        break;
      case images::Kind::Jpeg:
        // Embedded as it is, never decoded here, but held to the same size as the others (a
        // reader decodes it whole); a header without a frame is refused first.
        if (images::decodable(bytes))
          img = HPDF_LoadJpegImageFromMem(doc_, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
        break;
      case images::Kind::Webp:
        img = raw(images::decodeWebp(bytes));
        break;
      case images::Kind::Unknown:
        break;
    }
    if (!img || HPDF_Page_DrawImage(pages_.at(current_).page, img, static_cast<HPDF_REAL>(pt(xMm)),
                                    static_cast<HPDF_REAL>(pt(kPageHeightMm - yMm - hMm)),
                                    static_cast<HPDF_REAL>(pt(wMm)),
                                    static_cast<HPDF_REAL>(pt(hMm))) != HPDF_OK) {
      // A picture that cannot be drawn leaves its page blank; the document goes on.
      HPDF_ResetError(doc_);
      lastError_ = {HPDF_OK, 0};
      return false;
    }
    return true;
  }

  std::string save() override {
    closeText();
    if (HPDF_SaveToStream(doc_) != HPDF_OK) check("Could not finish the PDF");
    HPDF_ResetStream(doc_);
    std::string out(HPDF_GetStreamSize(doc_), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(out.size());
    HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    out.resize(size);
    check("Could not read the PDF back");
    return out;
  }

 private:
  struct PageState {
    HPDF_Page page;
    HPDF_Font font = nullptr;
    double size = -1;
    int grey = 0;  // a new page starts black
    int strokeGrey = 0;
    double lineWidth = 1;  // PDF's initial line width
  };

  static bool needsEmbedding(const UsedCharacters& used) {
    for (const auto& set : used.byStyle)
      for (char32_t cp : set)
        if (!fitsStandardFonts(cp)) return true;
    return false;
  }

  static int slot(Source source, FontStyle style) {
    return (source == Source::Fallback ? kFontStyles : 0) + static_cast<int>(style);
  }

  // A style no text used has no face loaded; the probe saw every text, so this is a safeguard.
  HPDF_Font standardFont() const {
    HPDF_Font font = fonts_[static_cast<int>(style_)];
    return font ? font : fonts_[isBold(style_) ? 1 : 0];
  }

  // Loads each font of the style that draws one of the characters, reduced to those it draws.
  void embed(const std::vector<char32_t>& characters, FontStyle style) {
    std::vector<char32_t> drawn[2];
    for (char32_t cp : characters) {
      Glyph g = shipped_->glyph(cp, style);
      drawn[g.source == Source::Main ? 0 : 1].push_back(g.drawn);
    }
    for (Source source : {Source::Main, Source::Fallback}) {
      std::vector<char32_t>& set = drawn[source == Source::Main ? 0 : 1];
      if (set.empty()) continue;
      std::string bytes = shipped_->subset(source, style, set);
      if (bytes.empty()) throw Error::format("Could not reduce a font to the characters used");
      fonts_[slot(source, style)] = loadTrueType(bytes);
    }
  }

  // libharu reads TrueType only from a file; the file is removed once it is open.
  HPDF_Font loadTrueType(const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() / "velnor-font-XXXXXX").string();
    int fd = mkstemp(path.data());
    if (fd < 0) throw Error::io("Could not write a font for the PDF");
    bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    const char* name = written ? HPDF_LoadTTFontFromFile(doc_, path.c_str(), HPDF_TRUE) : nullptr;
    ::unlink(path.c_str());
    if (!written) throw Error::io("Could not write a font for the PDF");
    check("Could not load a font");
    HPDF_Font font = HPDF_GetFont(doc_, name, "UTF-8");
    check("Could not load a font");
    return font;
  }

  // A text object stays open after a text, so that the next piece of its line can join it; any
  // other drawing, page change or the end closes it.
  void closeText() {
    if (openText_ < 0) return;
    HPDF_Page_EndText(pages_.at(openText_).page);
    openText_ = -1;
  }

  // Font (for the standard fonts; embedded runs choose theirs) and fill grey for a text.
  void penUp(PageState& p) {
    if (!shipped_) useFont(p, standardFont());
    if (p.grey != grey_) {
      HPDF_Page_SetGrayFill(p.page, static_cast<HPDF_REAL>(grey_ / 255.0));
      p.grey = grey_;
    }
  }

  void useFont(PageState& p, HPDF_Font font) {
    // Font and size persist in the page's graphics state; repeat them only when they change.
    if (p.font == font && p.size == size_) return;
    HPDF_Page_SetFontAndSize(p.page, font, static_cast<HPDF_REAL>(size_));
    p.font = font;
    p.size = size_;
  }

  // Cuts the text where the drawing font changes and places each run where the layout's widths
  // put it.
  void drawRuns(PageState& p, std::string_view utf8, double xMm, double yMm) {
    const double y = pt(kPageHeightMm - yMm);
    std::string run;
    HPDF_Font runFont = nullptr;
    double runX = pt(xMm), cursor = runX;
    auto flush = [&] {
      if (run.empty()) return;
      useFont(p, runFont);
      HPDF_Page_TextOut(p.page, static_cast<HPDF_REAL>(runX), static_cast<HPDF_REAL>(y),
                        run.c_str());
      run.clear();
    };
    for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
      char32_t cp = utf8::decodeAt(utf8, i, len);
      if (cp < 0x20) continue;  // a stray carriage return: no width, nothing to draw
      Glyph g = shipped_->glyph(cp, style_);
      HPDF_Font font = fonts_[slot(g.source, style_)];
      if (!font) continue;  // never: the probe saw every character drawn
      if (font != runFont) {
        flush();
        runFont = font;
        runX = cursor;
      }
      utf8::append(run, g.drawn);
      cursor += charUnits(cp, style_) / 1000.0 * size_;
    }
    flush();
  }

  void setUp(HPDF_Page page) {
    check("Could not add a page");
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(pt(kPageWidthMm)));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(pt(kPageHeightMm)));
  }

  void check(const char* what) {
    if (lastError_.first == HPDF_OK) return;
    char code[64];
    std::snprintf(code, sizeof code, " (error 0x%04X, detail %u)",
                  static_cast<unsigned>(lastError_.first),
                  static_cast<unsigned>(lastError_.second));
    HPDF_ResetError(doc_);
    lastError_ = {HPDF_OK, 0};
    throw Error::format(std::string(what) + code);
  }

  HPDF_Doc doc_ = nullptr;
  std::pair<HPDF_STATUS, HPDF_STATUS> lastError_{HPDF_OK, 0};
  const ShippedFonts* shipped_ = nullptr;
  // Standard: by style. Embedded: the main faces by style, then the fallback faces by style.
  HPDF_Font fonts_[2 * kFontStyles] = {};
  std::vector<PageState> pages_;
  int current_ = -1;
  int openText_ = -1;  // the page whose text object is open
  FontStyle style_ = FontStyle::Regular;
  double size_ = 12;
  int grey_ = 0;
};

}  // namespace

std::unique_ptr<Canvas> makeHaruCanvas(const UsedCharacters& used) {
  return std::make_unique<HaruCanvas>(used);
}

}  // namespace velnor::pdf
