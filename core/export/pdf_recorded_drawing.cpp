/*
 * Turns drawing calls into a flat list of records that can be played onto another canvas later.
 * Text bytes go into one shared string and pictures into a list, and a record keeps just an offset
 * or an index into them. Text is also marked, character by character, under the style set last, so
 * a style must be set before the text that uses it. Reading the marks and replaying change nothing
 * here, so both can be repeated and come in either order.
 */
#include "core/export/pdf_recorded_drawing.h"

#include "core/text/utf8.h"

namespace velnor::pdf {

void RecordedDrawing::addPage() {
  ++pages_;
  calls_.push_back({Op::AddPage});
}

void RecordedDrawing::insertPageBefore(int number) {
  ++pages_;
  Call c{Op::InsertPage};
  c.number = number;
  calls_.push_back(c);
}

void RecordedDrawing::setPage(int number) {
  Call c{Op::SetPage};
  c.number = number;
  calls_.push_back(c);
}

void RecordedDrawing::setFont(FontStyle style, double sizePt) {
  style_ = style;
  Call c{Op::Font};
  c.style = style;
  c.v[0] = sizePt;
  calls_.push_back(c);
}

void RecordedDrawing::setGrey(int level) {
  Call c{Op::Grey};
  c.number = level;
  calls_.push_back(c);
}

void RecordedDrawing::text(std::string_view utf8, double xMm, double yMm, Align align) {
  note(utf8);
  Call c{Op::Text};
  c.align = align;
  c.v[0] = xMm;
  c.v[1] = yMm;
  // Taken before the append, so it is where this text will start. An offset stays valid when the
  // string grows and moves; a pointer or view would not.
  c.textBegin = texts_.size();
  c.textLength = utf8.size();
  texts_.append(utf8);
  calls_.push_back(c);
}

void RecordedDrawing::continueText(std::string_view utf8, double xMm, double yMm) {
  // text() stores the bytes, marks the characters and pushes exactly one record, which is then
  // relabelled. The alignment it stores is not used at replay.
  text(utf8, xMm, yMm, Align::Left);
  calls_.back().op = Op::Continue;
}

void RecordedDrawing::line(double x1Mm, double y1Mm, double x2Mm, double y2Mm, double widthPt) {
  Call c{Op::Line};
  c.v[0] = x1Mm;
  c.v[1] = y1Mm;
  c.v[2] = x2Mm;
  c.v[3] = y2Mm;
  c.v[4] = widthPt;
  calls_.push_back(c);
}

bool RecordedDrawing::image(const std::vector<uint8_t>& bytes, double xMm, double yMm, double wMm,
                            double hMm) {
  Call c{Op::Image};
  // The index is read before the picture is added, so the first picture gets 0.
  c.number = static_cast<int>(images_.size());
  c.v[0] = xMm;
  c.v[1] = yMm;
  c.v[2] = wMm;
  c.v[3] = hMm;
  images_.push_back(bytes);
  calls_.push_back(c);
  return true;
}

void RecordedDrawing::note(std::string_view utf8) {
  // Flags are indexed by code point, one set for each style. The first 128 are made up front so
  // that the ASCII path needs no bounds check.
  std::vector<bool>& seen = seen_[static_cast<int>(style_)];
  if (seen.size() < 0x80) seen.resize(0x80);
  for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      len = 1;
      if (byte >= 0x20) seen[byte] = true;
      continue;
    }
    char32_t cp = utf8::decodeAt(utf8, i, len);
    // The loop still moves on, since decodeAt has set len. Without the kInvalid test a decoding
    // failure would be marked as if it were a character.
    if (cp == utf8::kInvalid || cp < 0x20) continue;
    // Grows only as far as the highest character met: U+2022 is 8226, so the set becomes 8227
    // flags long.
    if (seen.size() <= cp) seen.resize(cp + 1);
    seen[cp] = true;
  }
}

// Walking the flags upwards gives each style's characters in ascending order without duplicates,
// however often they were printed.
UsedCharacters RecordedDrawing::used() const {
  UsedCharacters out;
  for (int style = 0; style < kFontStyles; ++style)
    for (char32_t cp = 0; cp < seen_[style].size(); ++cp)
      if (seen_[style][cp]) out.byStyle[style].push_back(cp);
  return out;
}

void RecordedDrawing::replay(Canvas& target) const {
  for (const Call& c : calls_) {
    // Records without text have offset and length 0, which gives an empty view even when no text
    // was ever stored.
    std::string_view text = std::string_view(texts_).substr(c.textBegin, c.textLength);
    switch (c.op) {
      case Op::AddPage:
        target.addPage();
        break;
      case Op::InsertPage:
        target.insertPageBefore(c.number);
        break;
      case Op::SetPage:
        target.setPage(c.number);
        break;
      case Op::Font:
        target.setFont(c.style, c.v[0]);
        break;
      case Op::Grey:
        target.setGrey(c.number);
        break;
      case Op::Text:
        target.text(text, c.v[0], c.v[1], c.align);
        break;
      case Op::Continue:
        target.continueText(text, c.v[0], c.v[1]);
        break;
      case Op::Line:
        target.line(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4]);
        break;
      case Op::Image:
        target.image(images_[static_cast<std::size_t>(c.number)], c.v[0], c.v[1], c.v[2], c.v[3]);
        break;
    }
  }
}

}  // namespace velnor::pdf
