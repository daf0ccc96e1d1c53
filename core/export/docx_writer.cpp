// Word documents written as OOXML text by hand: the formatted document, which follows every
// export switch, and the standard manuscript, whose layout is fixed.
#include <string>

#include "core/export/export.h"
#include "core/export/outline.h"
#include "core/export/zip_archive.h"

namespace velnor {
namespace {

constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kNsWpc = "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas";
constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* kNsContentTypes =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kNsRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Twentieths of a point and EMU for the fixed layout.
constexpr const char* kCoverCx = "5940000";  // 16.5 cm
constexpr const char* kCoverCy = "8712000";  // 24.2 cm

std::string attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// Paragraph properties in the order style, alignment, spacing.
struct Para {
  std::string style;
  bool centred = false;
  std::string before;
};

std::string pPr(const Para& p) {
  std::string inner;
  if (!p.style.empty()) inner += "<w:pStyle w:val=\"" + p.style + "\"/>";
  if (p.centred) inner += "<w:jc w:val=\"center\"/>";
  if (!p.before.empty()) inner += "<w:spacing w:before=\"" + p.before + "\"/>";
  return inner.empty() ? "" : "<w:pPr>" + inner + "</w:pPr>";
}

// A run; `rPr` holds the run properties already in their order, `text` is escaped here.
std::string run(const std::string& rPr, const std::string& text, bool preserve = false) {
  std::string out = "<w:r>";
  if (!rPr.empty()) out += "<w:rPr>" + rPr + "</w:rPr>";
  out += preserve ? "<w:t xml:space=\"preserve\">" : "<w:t>";
  out += escapeXml(text) + "</w:t></w:r>";
  return out;
}

std::string para(const Para& p, const std::string& runs) {
  return "<w:p>" + pPr(p) + runs + "</w:p>";
}

const char* const kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
const char* const kMargins =
    "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/>";

std::string sz(const char* v) {
  return std::string("<w:sz w:val=\"") + v + "\"/>";
}
std::string color(const char* v) {
  return std::string("<w:color w:val=\"") + v + "\"/>";
}
const char* const kBold = "<w:b/>";
const char* const kItalic = "<w:i/>";
const char* const kNoProof = "<w:rPr><w:noProof/></w:rPr>";

std::string coverParagraph() {
  std::string extent = attr("cx", kCoverCx) + attr("cy", kCoverCy);
  return std::string("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>") +
         "<wp:inline xmlns:wp=\"" + kNsWp + "\">" + "<wp:extent" + extent + "/>" +
         "<wp:docPr id=\"1\" name=\"cover\"/>" + "<a:graphic xmlns:a=\"" + kNsA + "\">" +
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
         "<pic:pic xmlns:pic=\"" + kNsPic + "\">" +
         "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"cover\"/><pic:cNvPicPr/></pic:nvPicPr>" +
         "<pic:blipFill><a:blip r:embed=\"rIdCover\"/><a:stretch><a:fillRect/></a:stretch>" +
         "</pic:blipFill>" + "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext" + extent +
         "/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>" +
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>" + kPageBreak;
}

std::string contentsParagraphs() {
  std::string field;
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
  field += "<w:r>" + std::string(kNoProof) +
           "<w:instrText xml:space=\"preserve\"> TOC \\o \"1-1\" \\h \\z \\u </w:instrText></w:r>";
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
  field += run("", "Update this field in Word to generate the table of contents.");
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
  return para({"", true, "1440"}, run(sz("32") + kBold, "Contents")) + "<w:p>" + field + "</w:p>" +
         kPageBreak;
}

std::string detailLine(const std::string& text) {
  return para({}, run(sz("18") + color("666666"), text));
}

std::string greyRun(const std::string& text) {
  return run(sz("16") + color("888888"), text);
}
const char* const kEmptyRun = "<w:r><w:t></w:t></w:r>";
const char* const kRightTab =
    "<w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs></w:pPr>";

std::string headerXml(const std::string& title, const std::string& genre, const ExportSettings& s) {
  std::string p;
  if (s.header.enabled) {
    p = std::string("<w:p>") + kRightTab;
    p += s.header.showStoryTitle ? greyRun(title) : kEmptyRun;
    if (s.header.showGenre && !genre.empty()) p += "<w:r><w:tab/></w:r>" + greyRun(genre);
    p += "</w:p>";
  } else {
    p = std::string("<w:p>") + kEmptyRun + "</w:p>";
  }
  return std::string(kDeclaration) + "<w:hdr xmlns:w=\"" + kNsW + "\">" + p + "</w:hdr>";
}

std::string footerXml(const std::string& author, const ExportSettings& s) {
  bool showAuthor = s.footer.showAuthorName && !author.empty();
  bool showNumber = s.footer.showPageNumber;
  std::string p;
  if (showAuthor || showNumber) {
    p = std::string("<w:p>") + kRightTab;
    p += showAuthor ? greyRun(author) : kEmptyRun;
    if (showNumber) {
      std::string grey = "<w:rPr>" + sz("16") + color("888888") + "</w:rPr>";
      p += "<w:r><w:tab/></w:r>";
      p += "<w:r>" + grey + "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
      p += "<w:r>" + grey + "<w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>";
      p += "<w:r>" + grey + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
    }
    p += "</w:p>";
  } else {
    p = std::string("<w:p>") + kEmptyRun + "</w:p>";
  }
  return std::string(kDeclaration) + "<w:ftr xmlns:w=\"" + kNsW + "\">" + p + "</w:ftr>";
}

std::string relationship(const char* id, const char* type, const std::string& target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRelType + type + "\" Target=\"" +
         target + "\"/>";
}

std::string packageRels() {
  return std::string(kDeclaration) + "<Relationships xmlns=\"" + kNsRelationships + "\">" +
         relationship("rId1", "officeDocument", "word/document.xml") + "</Relationships>";
}

std::string contentTypes(bool formatted, const std::optional<CoverImage>& cover) {
  std::string out = std::string(kDeclaration) + "<Types xmlns=\"" + kNsContentTypes + "\">" +
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" +
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  if (formatted) {
    out +=
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    out +=
        "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
    if (cover)
      out += "<Override PartName=\"/word/media/cover." + cover->ext + "\" ContentType=\"" +
             cover->mimeType + "\"/>";
  }
  return out + "</Types>";
}

// One manuscript paragraph: alignment, double spacing, half-inch first-line indent, Courier New
// 12 pt, spaces kept.
std::string manuscriptPara(const std::string& text, bool centred = false, bool bold = false) {
  std::string out = "<w:p><w:pPr>";
  if (centred) out += "<w:jc w:val=\"center\"/>";
  out += "<w:spacing w:line=\"480\" w:lineRule=\"auto\"/><w:ind w:firstLine=\"720\"/></w:pPr>";
  std::string rPr = "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>" + sz("24");
  if (bold) rPr += kBold;
  return out + run(rPr, text, true) + "</w:p>";
}

}  // namespace

std::string buildDocxBody(const StoryContent& content, const ExportSettings& s) {
  const Story& story = content.story;
  std::string body;
  std::optional<CoverImage> cover =
      s.includeCoverPage && story.cover_image ? parseCoverImage(*story.cover_image) : std::nullopt;
  if (cover) body += coverParagraph();

  body += para({"", true, "4320"}, run(sz("48") + kBold, story.title));
  std::string genre = textOf(story.genre);
  if (s.titlePage.showGenre && !genre.empty())
    body += para({"", true, "200"}, run(sz("20") + kItalic, genre));
  if (s.includeTableOfContents) body += contentsParagraphs();
  // The front matter is its own section, without header or footer.
  body += std::string("<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/>") + kMargins +
          "</w:sectPr></w:pPr></w:p>";

  bool first = true;
  for (const OutlineChapter& entry : outlineOf(content)) {
    if (!first) body += kPageBreak;
    first = false;
    if (s.showParts && entry.partTitle)
      body +=
          para({"", true, "720"}, run(sz("20") + color("888888") + "<w:caps/>", *entry.partTitle));
    body += para({"Heading1", true, "1440"}, run("", entry.chapter->title));
    for (const Scene* scene : entry.scenes) {
      if (s.sceneDetails.enabled) {
        if (s.sceneDetails.showSceneName && !scene->title.empty())
          body += para({"", false, "360"}, run(std::string(kBold) + sz("20"), scene->title));
        if (s.sceneDetails.showPovCharacter)
          if (const Character* c = findCharacter(content, scene->pov_character_id))
            body += detailLine("POV: " + c->name);
        if (s.sceneDetails.showLocation)
          if (const Location* l = findLocation(content, scene->location_id))
            body += detailLine("Location: " + l->name);
        std::string date = textOf(scene->timeline_date);
        if (s.sceneDetails.showTimeline && !date.empty()) body += detailLine("Timeline: " + date);
      }
      for (const std::string& paragraph : sceneParagraphs(textOf(scene->content)))
        body += para({}, run("", paragraph, true));
      body += para({"", true, ""}, run("", "* * *"));
    }
  }

  body += std::string("<w:sectPr>") + "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>" +
          "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>" + kMargins + "</w:sectPr>";
  return std::string(kDeclaration) + "<w:document xmlns:wpc=\"" + kNsWpc + "\" xmlns:w=\"" + kNsW +
         "\" xmlns:r=\"" + kNsR + "\"><w:body>" + body + "</w:body></w:document>";
}

std::string buildDocxPackage(const std::string& documentXml, const std::optional<CoverImage>& cover,
                             const std::string& storyTitle, const std::string& storyGenre,
                             const std::string& authorName, const ExportSettings& settings,
                             TimePoint stamp) {
  ZipWriter zip(stamp);
  zip.add("[Content_Types].xml", contentTypes(true, cover));
  zip.add("_rels/.rels", packageRels());
  zip.add("word/document.xml", documentXml);
  zip.add("word/header1.xml", headerXml(storyTitle, storyGenre, settings));
  zip.add("word/footer1.xml", footerXml(authorName, settings));
  std::string rels = std::string(kDeclaration) + "<Relationships xmlns=\"" + kNsRelationships +
                     "\">" + relationship("rIdHeader", "header", "header1.xml") +
                     relationship("rIdFooter", "footer", "footer1.xml");
  if (cover) rels += relationship("rIdCover", "image", "media/cover." + cover->ext);
  zip.add("word/_rels/document.xml.rels", rels + "</Relationships>");
  if (cover)
    zip.add("word/media/cover." + cover->ext,
            std::string(cover->bytes.begin(), cover->bytes.end()));
  return zip.finish();
}

std::string buildDocx(const StoryContent& content, const ExportSettings& settings,
                      const std::string& authorName, TimePoint stamp) {
  const Story& story = content.story;
  std::optional<CoverImage> cover = settings.includeCoverPage && story.cover_image
                                        ? parseCoverImage(*story.cover_image)
                                        : std::nullopt;
  return buildDocxPackage(buildDocxBody(content, settings), cover, story.title, textOf(story.genre),
                          authorName, settings, stamp);
}

std::string buildManuscript(const StoryContent& content, const ExportOptions& options) {
  const std::string& authorName = options.authorName;
  TimePoint stamp = options.stamp;
  const Story& story = content.story;
  std::string body;
  body += manuscriptPara(story.title, true, true);
  body += manuscriptPara("by", true);
  body += manuscriptPara(authorName.empty() ? "Author Name" : authorName, true);
  body += kPageBreak;
  for (const OutlineChapter& entry : outlineOf(content)) {
    body += manuscriptPara("", true);
    body += manuscriptPara(toUpperFull(entry.chapter->title), true, true);
    body += manuscriptPara("");
    for (std::size_t i = 0; i < entry.scenes.size(); ++i) {
      if (i > 0) body += manuscriptPara("#", true);
      for (const std::string& paragraph : sceneParagraphs(textOf(entry.scenes[i]->content)))
        body += manuscriptPara(paragraph);
    }
    body += kPageBreak;
  }
  body += std::string("<w:sectPr>") + kMargins + "</w:sectPr>";
  std::string document = std::string(kDeclaration) + "<w:document xmlns:w=\"" + kNsW +
                         "\"><w:body>" + body + "</w:body></w:document>";

  ZipWriter zip(stamp);
  zip.add("[Content_Types].xml", contentTypes(false, std::nullopt));
  zip.add("_rels/.rels", packageRels());
  zip.add("word/document.xml", document);
  zip.add("word/_rels/document.xml.rels",
          std::string(kDeclaration) + "<Relationships xmlns=\"" + kNsRelationships + "\"/>");
  return zip.finish();
}

}  // namespace velnor
