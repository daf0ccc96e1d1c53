/*
 * Turns laid-out pages into the bytes of one PDF file. Each page becomes a compressed drawing
 * stream, and while these are built the writer gathers, per face, the glyphs they use. That shared
 * record then decides which faces are embedded, which glyphs they keep, their widths and their map
 * back to characters, so all pages must be drawn before any font is written. Objects are appended
 * to one string with their byte offsets noted, and the closing cross-reference table is built from
 * those offsets.
 */
#include "core/export/book_pdf.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/base/error.h"
#include "core/text/utf8.h"

namespace velnor::book {
namespace {

// The two decimals always leave a point in the text, so stripping zeros stops there and never eats
// into whole numbers: 12.50 gives "12.5" and 100.00 gives "100". A tiny negative rounds to "-0"
// and is written as "0".
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Writes only the low 16 bits, so callers split larger code points into surrogates first.
void hex4(std::string& out, unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

std::string deflate(const std::string& data) {
  // The bound is the worst case for this input. compress2 replaces size with the length really
  // written, and the string is cut to it afterwards.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                6) != Z_OK)
    throw Error::format("Could not compress the PDF");
  out.resize(size);
  return out;
}

// A text string for the document information: UTF-16 with its byte-order mark, in hex.
std::string textString(const std::string& utf8) {
  std::string out = "<FEFF";
  for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
    char32_t cp = utf8::decodeAt(utf8, i, len);
    if (cp == utf8::kInvalid) cp = U'?';
    // Beyond 16 bits, UTF-16 needs a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
    // D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      hex4(out, 0xD800 + (cp >> 10));
      hex4(out, 0xDC00 + (cp & 0x3FF));
    } else {
      hex4(out, cp);
    }
  }
  return out + ">";
}

// Glyphs a face draws, with the character each stands for.
struct Used {
  // Kept in ascending glyph order, which the runs in widthsArray rely on.
  std::map<uint16_t, char32_t> glyphs;
};

// Draws pages and remembers their glyphs. What used() returns is complete only once content() has
// run for every page.
class Writer {
 public:
  Writer(const FaceSet& faces, double height) : faces_(faces), height_(height) {}

  std::string content(const Page& page) {
    std::string s;
    s.reserve(page.texts.size() * 64);
    if (!page.rules.empty()) {
      // PDF measures y upwards from the bottom edge and the page records measure it downwards from
      // the top, hence height_ minus y here and for text.
      for (const RuleOp& r : page.rules)
        s += num(r.width) + " w " + num(r.x1) + " " + num(height_ - r.y1) + " m " + num(r.x2) +
             " " + num(height_ - r.y2) + " l S\n";
    }
    if (page.texts.empty()) return s;
    s += "BT\n";
    // No real style or size is -1, so the first text always selects its font. Each page needs this
    // anew, since font state does not carry over between pages.
    int font = -1;
    float size = -1;
    for (const TextOp& t : page.texts) {
      int f = static_cast<int>(t.style);
      if (f != font || t.size != size) {
        s += "/F" + std::to_string(f) + " " + num(t.size) + " Tf\n";
        font = f;
        size = t.size;
      }
      // Tm sets an absolute position, so a text does not depend on where the previous one ended.
      s += "1 0 0 1 " + num(t.x) + " " + num(height_ - t.y) + " Tm [<";
      const Face& face = faces_.face(t.style);
      Used& used = used_[f];
      // TJ adjustments are thousandths of the font size and are subtracted, so a negative number
      // widens the gap: 1.5 points at size 12 gives -125. PDF's own word spacing operator acts
      // only on single-byte codes and would do nothing for these two-byte ones.
      const std::string adjust = t.wordSpace != 0 ? num(-t.wordSpace * 1000.0 / t.size) : "";
      for (std::size_t i = 0, len = 0; i < t.utf8.size(); i += len) {
        char32_t cp = utf8::decodeAt(t.utf8, i, len);
        uint16_t g = face.glyph(cp);
        // Reassigning cp as well makes the recorded character "?", so the copied text matches what
        // is drawn.
        if (g == 0) g = face.glyph(cp = U'?');
        // The first character seen for a glyph stays; emplace ignores later ones.
        used.glyphs.emplace(g, cp);
        hex4(s, g);
        // Closes the hex string after the space, puts in the adjustment and opens a new string.
        if (cp == U' ' && !adjust.empty()) s += ">" + adjust + "<";
      }
      s += ">] TJ\n";
    }
    s += "ET\n";
    return s;
  }

  const Used& used(int style) const { return used_[style]; }

 private:
  const FaceSet& faces_;
  double height_;
  Used used_[kStyles];
};

std::string toUnicodeMap(const Used& used) {
  std::string s =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most a hundred entries in one block, as the CMap format allows.
  auto it = used.glyphs.begin();
  while (it != used.glyphs.end()) {
    // The last block takes what is left: 250 glyphs give blocks of 100, 100 and 50.
    std::size_t n = std::min<std::size_t>(100, std::distance(it, used.glyphs.end()));
    s += std::to_string(n) + " beginbfchar\n";
    for (std::size_t k = 0; k < n; ++k, ++it) {
      s += "<";
      hex4(s, it->first);
      s += "> <";
      char32_t cp = it->second;
      if (cp >= 0x10000) {
        hex4(s, 0xD800 + ((cp - 0x10000) >> 10));
        hex4(s, 0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        hex4(s, cp);
      }
      s += ">\n";
    }
    s += "endbfchar\n";
  }
  return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Groups consecutive glyphs under their first number: glyphs 3, 4 and 7 with widths 250, 300 and
// 500 give "[3 [250 300]7 [500]]".
std::string widthsArray(const Face& face, const Used& used) {
  std::string s = "[";
  // Starting at -2 makes even glyph 0 open a run; with -1 it would look like the continuation of
  // one.
  int last = -2;
  for (const auto& [g, cp] : used.glyphs) {
    (void)cp;
    if (g != last + 1) {
      if (last >= 0) s += "]";
      s += std::to_string(g) + " [";
    } else {
      s += " ";
    }
    s += std::to_string(face.advance(g));
    last = g;
  }
  if (last >= 0) s += "]";
  return s + "]";
}

// Six capitals naming the subset, from its glyphs, as subset fonts are named.
std::string subsetTag(const Used& used, int style) {
  // The style seeds the hash, so two faces using the same glyphs start from different values. The
  // arithmetic wraps at 32 bits, and the same glyphs and style always give the same tag.
  uint32_t h = 2166136261u + static_cast<uint32_t>(style);
  for (const auto& [g, cp] : used.glyphs) h = (h ^ g) * 16777619u;
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag;
}

}  // namespace

std::string writePdf(const std::vector<Page>& pages, const FaceSet& faces, double widthPt,
                     double heightPt, const DocumentInfo& info) {
  Writer writer(faces, heightPt);
  std::vector<std::string> contents;
  contents.reserve(pages.size());
  // Done before any object is written, because the fonts come first in the file and need the
  // glyphs of all pages.
  for (const Page& p : pages) contents.push_back(deflate(writer.content(p)));

  // The four bytes above 127 in the second line mark the file as binary for tools that transfer
  // it.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(1, 0);
  // Notes where the object starts, so it must run right before the body is appended. Objects may
  // be written in any order, as the table finds them by number.
  auto begin = [&](int number) {
    if (static_cast<std::size_t>(number) >= offsets.size()) offsets.resize(number + 1, 0);
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n";
  };
  auto stream = [&](int number, const std::string& dict, const std::string& bytes) {
    begin(number);
    out += "<< " + dict + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n";
    out += bytes;
    out += "\nendstream\nendobj\n";
  };
  auto object = [&](int number, const std::string& body) {
    begin(number);
    out += body + "\nendobj\n";
  };

  // 1 catalogue, 2 page tree, 3 information, then five objects per face drawn, then two per page.
  int next = 4;
  std::string fontResources;
  for (int style = 0; style < kStyles; ++style) {
    const Used& used = writer.used(style);
    if (used.glyphs.empty()) continue;
    const Face& face = faces.face(static_cast<Style>(style));
    std::vector<uint16_t> glyphs;
    for (const auto& [g, cp] : used.glyphs) glyphs.push_back(g);
    std::string program = face.subset(glyphs);
    if (program.empty()) throw Error::format("Could not reduce a font to the characters used");
    // Numbers are reserved up front because the font refers to objects written after it.
    const int type0 = next, cid = next + 1, descriptor = next + 2, file = next + 3,
              toUnicode = next + 4;
    next += 5;
    std::string name = subsetTag(used, style) + "+" + face.postscriptName();
    const FaceMetrics& m = face.metrics();
    object(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                      " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) +
                      " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
    // With an identity map the codes in the page streams are glyph numbers of the full face, so
    // the subset must keep that numbering.
    object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor " +
                    std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
                    widthsArray(face, used) + " >>");
    // Serif (2) and non-symbolic (32), italic (64) for the sloping faces.
    int flags = 2 | 32 | (m.italic || style >= 2 ? 64 : 0);
    object(descriptor,
           "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
               " /FontBBox [" + std::to_string(m.bbox[0]) + " " + std::to_string(m.bbox[1]) + " " +
               std::to_string(m.bbox[2]) + " " + std::to_string(m.bbox[3]) + "] /ItalicAngle " +
               num(m.italicAngle) + " /Ascent " + std::to_string(m.ascent) + " /Descent " +
               std::to_string(m.descent) + " /CapHeight " + std::to_string(m.capHeight) +
               " /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>");
    // Length1 is the size of the font before compression; stream() adds the compressed Length.
    stream(file, "/Filter /FlateDecode /Length1 " + std::to_string(program.size()),
           deflate(program));
    stream(toUnicode, "/Filter /FlateDecode", deflate(toUnicodeMap(used)));
    fontResources += "/F" + std::to_string(style) + " " + std::to_string(type0) + " 0 R ";
  }

  const std::string box = "[0 0 " + num(widthPt) + " " + num(heightPt) + "]";
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    int page = next, content = next + 1;
    next += 2;
    kids += std::to_string(page) + " 0 R ";
    object(page, "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /TrimBox " + box +
                     " /Resources << /Font << " + fontResources + ">> >> /Contents " +
                     std::to_string(content) + " 0 R >>");
    stream(content, "/Filter /FlateDecode", contents[i]);
  }
  // Written last, since the page tree needs the number of every page.
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  object(3, "<< /Title " + textString(info.title) + " /Author " + textString(info.author) +
                " /Producer (Velnor) >>");

  const std::size_t xref = out.size();
  // next is one past the highest number used, so it also counts entry 0, the head of the free
  // list.
  out += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  char line[24];
  for (int i = 1; i < next; ++i) {
    // Each entry must be exactly 20 bytes, including the space before the newline, because readers
    // find entries by multiplying.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(next) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace velnor::book
