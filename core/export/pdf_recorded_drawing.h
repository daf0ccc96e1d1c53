#pragma once
// A canvas that keeps every drawing call to play it onto another canvas, and notes which
// characters each style prints: the layout draws once, and the real document knows its fonts
// before its first object is made. Internal to the exports; one thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/pdf_canvas.h"

namespace velnor::pdf {

class RecordedDrawing : public Canvas {
 public:
  void addPage() override;
  void insertPageBefore(int number) override;
  void setPage(int number) override;
  int pageCount() const override { return pages_; }
  void setFont(FontStyle style, double sizePt) override;
  void setGrey(int level) override;
  void text(std::string_view utf8, double xMm, double yMm, Align align) override;
  void continueText(std::string_view utf8, double xMm, double yMm) override;
  void line(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double widthPt) override;
  // Keeps a copy of the picture; says it was drawn (the target's answer comes at replay).
  bool image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
             double hMm) override;
  std::string save() override { return {}; }

  UsedCharacters used() const;
  // Makes the same calls on `target`, in order.
  void replay(Canvas& target) const;

 private:
  enum class Op : uint8_t { AddPage, InsertPage, SetPage, Font, Grey, Text, Continue, Line, Image };
  struct Call {
    Op op;
    Align align = Align::Left;
    FontStyle style = FontStyle::Regular;
    int number = 0;  // page, grey level or picture
    double v[5] = {};
    std::size_t textBegin = 0, textLength = 0;  // in texts_
  };
  void note(std::string_view utf8);

  std::vector<Call> calls_;
  std::string texts_;  // every text, back to back
  std::vector<std::vector<uint8_t>> images_;
  int pages_ = 0;
  FontStyle style_ = FontStyle::Regular;
  std::vector<bool> seen_[kFontStyles];
};

}  // namespace velnor::pdf
