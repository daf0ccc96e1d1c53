#include <hpdf.h>

#include "core/base/error.h"
#include "core/export/images.h"
#include "core/export/pdf_canvas.h"
#include "core/export/pdf_text.h"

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
  HaruCanvas() {
    doc_ = HPDF_New(onHaruError, &lastError_);
    if (!doc_) throw Error::format("Could not start the PDF document.");
    HPDF_SetCompressionMode(doc_, HPDF_COMP_IMAGE);
    regular_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
    bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
    check("Could not load the Helvetica fonts");
  }
  ~HaruCanvas() override { HPDF_Free(doc_); }

  void addPage() override {
    HPDF_Page page = HPDF_AddPage(doc_);
    setUp(page);
    pages_.push_back({page});
    current_ = static_cast<int>(pages_.size()) - 1;
  }

  void insertPageBefore(int number) override {
    HPDF_Page page = HPDF_InsertPage(doc_, pages_.at(number - 1).page);
    setUp(page);
    pages_.insert(pages_.begin() + (number - 1), {page});
    current_ = number - 1;
  }

  void setPage(int number) override { current_ = number - 1; }
  int pageCount() const override { return static_cast<int>(pages_.size()); }
  void setFont(bool bold, double sizePt) override {
    bold_on_ = bold;
    size_ = sizePt;
  }
  void setGrey(int level) override { grey_ = level; }

  void text(std::string_view winAnsi, double xMm, double yMm, Align align) override {
    if (winAnsi.empty()) return;
    PageState& p = pages_.at(current_);
    double x = xMm;
    if (align != Align::Left) {
      double width = textWidthMm(winAnsi, bold_on_, size_);
      x -= align == Align::Center ? width / 2 : width;
    }
    HPDF_Page_BeginText(p.page);
    // Font and grey persist in the page's graphics state; repeat them only when they change.
    if (p.bold != bold_on_ || p.size != size_) {
      HPDF_Page_SetFontAndSize(p.page, bold_on_ ? bold_ : regular_, static_cast<HPDF_REAL>(size_));
      p.bold = bold_on_;
      p.size = size_;
    }
    if (p.grey != grey_) {
      HPDF_Page_SetGrayFill(p.page, static_cast<HPDF_REAL>(grey_ / 255.0));
      p.grey = grey_;
    }
    HPDF_Page_MoveTextPos(p.page, static_cast<HPDF_REAL>(pt(x)),
                          static_cast<HPDF_REAL>(pt(kPageHeightMm - yMm)));
    std::string z(winAnsi);
    HPDF_Page_ShowText(p.page, z.c_str());
    HPDF_Page_EndText(p.page);
    check("Could not draw text");
  }

  bool image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
             double hMm) override {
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
    bool bold = false;
    double size = -1;
    int grey = 0;  // a new page starts black
  };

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
  HPDF_Font regular_ = nullptr;
  HPDF_Font bold_ = nullptr;
  std::vector<PageState> pages_;
  int current_ = -1;
  bool bold_on_ = false;
  double size_ = 12;
  int grey_ = 0;
};

}  // namespace

std::unique_ptr<Canvas> makeHaruCanvas() {
  return std::make_unique<HaruCanvas>();
}

}  // namespace velnor::pdf
