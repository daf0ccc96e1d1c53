// The formatted Word document, written as OOXML text by hand: it follows every export switch,
// keeps the writer's formatting (marks, lists, quotes, in-scene headings, rules, alignment), and
// lays out on the page size the settings name. The manuscript is docx_manuscript.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/archive/zip_archive.h"
#include "core/export/docx_ooxml.h"
#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/outline.h"

namespace velnor {
namespace {

using docx::appendParaProps;
using docx::appendRun;
using docx::kDeclaration;
using docx::kNsW;
using docx::ParaProps;

// Builds a whole .docx as a string of zip bytes. buildDocx runs the two stages: buildDocxParts
// walks the outline once and appends paragraphs to a single body string, while numbering, comments
// and pictures gather what that body refers to; buildDocxPackage then writes these parts with
// their content types and relationships. The two stages are tied by relationship ids: rIdCover,
// rIdHeader, rIdFooter and rIdPicture1 onwards stand in the body as literal text and have to be
// declared under the same names in the package. A picture's number comes from its place in
// DocxBody::pictures, so that order must not change between the stages.
constexpr const char* kNsWpc = "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas";
constexpr const char* kNsWp =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// An inch is 914400 EMU and 1440 twips, and 914400 / 1440 = 635.
constexpr int64_t kEmuPerTwip = 635;

// The runs go in as they stand, so callers pass finished run markup and not plain text.
std::string para(const ParaProps& p, const std::string& runs) {
  std::string out = "<w:p>";
  appendParaProps(out, p);
  return out + runs + "</w:p>";
}

// rPr holds the inner run properties without the w:rPr element around them; an empty string asks
// for no formatting of its own.
std::string run(const std::string& rPr, const std::string& text) {
  std::string out;
  appendRun(out, rPr, text);
  return out;
}

ParaProps centred(int before = -1) {
  ParaProps p;
  p.jc = "center";
  p.before = before;
  return p;
}

// Gives nothing when the switch is off, when the story has no cover or when its data cannot be
// parsed. Both buildDocxParts and buildDocx ask here, so the body and the package agree on whether
// there is a cover.
std::optional<CoverImage> coverOf(const Story& story, const ExportSettings& s) {
  if (!s.includeCoverPage || !story.cover_image) return std::nullopt;
  return parseCoverImage(*story.cover_image);
}

// A drawing's size in EMU.
struct Extent {
  int64_t cx = 0;
  int64_t cy = 0;
};

// The cover at its own proportions, as large as the page's text area allows, less a little
// room for the line it sits on: a picture one twip too tall pushes its paragraph onto a page of
// its own and leaves a blank page behind.
Extent coverExtent(const CoverImage& cover, const docx::PageGeometry& page) {
  double boxWidth = static_cast<double>(page.textWidth()) * kEmuPerTwip;
  // The 360 twips held back are a quarter of an inch.
  double boxHeight = static_cast<double>(page.textHeight() - 360) * kEmuPerTwip;
  // Just the ratio of these two numbers matters, because the scale below stretches them to the
  // box.
  double width = 16.5, height = 24.2;  // a picture whose header cannot be read: a book's shape
  if (std::optional<images::Dimensions> d = images::dimensions(cover.bytes);
      d && d->width > 0 && d->height > 0) {
    width = d->width;
    height = d->height;
  }
  // The tighter side decides. With a text area of 9360 by 12960 twips the box is 5943600 by
  // 8001000 EMU; a cover of 1000 by 1500 pixels gives ratios of 5943.6 and 5334, so height wins
  // and the result is 5334000 by 8001000.
  double scale = std::min(boxWidth / width, boxHeight / height);
  // A very long, thin picture could round to zero on its short side; the floor of 1 keeps the
  // extent positive.
  return {std::max<int64_t>(1, std::llround(width * scale)),
          std::max<int64_t>(1, std::llround(height * scale))};
}

std::string coverParagraph(const Extent& e) {
  // The same extent is written twice, in wp:extent for the layout and in a:ext for the shape, so
  // the two cannot drift apart.
  std::string extent = " cx=\"" + std::to_string(e.cx) + "\" cy=\"" + std::to_string(e.cy) + "\"";
  ParaProps p = centred(0);
  // Zero space after and single line spacing override the 160 and 276 of the Normal style.
  // Inherited spacing would eat into the small reserve that coverExtent leaves.
  p.after = 0;
  p.line = 240;
  std::string out = "<w:p>";
  appendParaProps(out, p);
  // The wp, a and pic prefixes are declared inside the drawing, while w and r rely on the root
  // element that buildDocxParts writes. rIdCover must match the relationship added in
  // buildDocxPackage.
  return out + "<w:r><w:drawing>" + "<wp:inline xmlns:wp=\"" + kNsWp + "\">" + "<wp:extent" +
         extent + "/>" + "<wp:docPr id=\"1\" name=\"cover\"/>" + "<a:graphic xmlns:a=\"" + kNsA +
         "\">" +
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
         "<pic:pic xmlns:pic=\"" + kNsPic + "\">" +
         "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"cover\"/><pic:cNvPicPr/></pic:nvPicPr>" +
         "<pic:blipFill><a:blip r:embed=\"rIdCover\"/><a:stretch><a:fillRect/></a:stretch>" +
         "</pic:blipFill>" + "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext" + extent +
         "/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>" +
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// A scene's picture (a portrait in the story bible): at most 1.6 inches wide and 2 tall, at its
// own proportions, left-aligned under the scene's title.
std::string pictureParagraph(const CoverImage& picture, size_t number) {
  // A picture whose size cannot be read counts as square and comes out 1.6 by 1.6 inches.
  double width = 1, height = 1;
  if (std::optional<images::Dimensions> d = images::dimensions(picture.bytes);
      d && d->width > 0 && d->height > 0) {
    width = d->width;
    height = d->height;
  }
  // The limits are in EMU, 914400 to the inch. A picture of 600 by 900 pixels gives ratios of
  // 2438.4 and 2032; the smaller makes it 1219200 by 1828800, which is 2 inches tall. Small
  // pictures are enlarged to the same limits.
  double scale = std::min(1.6 * 914400 / width, 2.0 * 914400 / height);
  std::string extent =
      " cx=\"" + std::to_string(std::max<int64_t>(1, std::llround(width * scale))) + "\" cy=\"" +
      std::to_string(std::max<int64_t>(1, std::llround(height * scale))) + "\"";
  // Drawing ids have to differ within the document. The cover uses 1, and pictures start at 101
  // because number counts from 1.
  std::string id = std::to_string(100 + number);
  // buildDocxPackage builds the same name from the picture's index plus one.
  std::string rel = "rIdPicture" + std::to_string(number);
  return "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"" + std::string(kNsWp) + "\"><wp:extent" +
         extent + "/><wp:docPr id=\"" + id + "\" name=\"picture" + id + "\"/>" +
         "<a:graphic xmlns:a=\"" + kNsA + "\">" +
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">" +
         "<pic:pic xmlns:pic=\"" + kNsPic + "\"><pic:nvPicPr><pic:cNvPr id=\"" + id +
         "\" name=\"picture" + id +
         "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
         "y=\"0\"/><a:ext" +
         extent + "/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData>" +
         "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// Keeps the spelling and grammar check away from the field's own runs.
const char* const kNoProof = "<w:rPr><w:noProof/></w:rPr>";

// The heading and the contents field. No page break follows: the front matter's section break
// starts the next page, and a break before it would leave an empty page.
std::string contentsParagraphs() {
  // A complex field has to come in this order: begin, instruction, separate, result, end. The
  // sentence between separate and end is the stored result, which readers see until Word updates
  // the field. The range 1-1 takes in Heading 1, the style of the chapter titles.
  std::string field;
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
  field += "<w:r>" + std::string(kNoProof) +
           "<w:instrText xml:space=\"preserve\"> TOC \\o \"1-1\" \\h \\z \\u </w:instrText></w:r>";
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
  field += run("", "Update this field in Word to generate the table of contents.");
  field += "<w:r>" + std::string(kNoProof) + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
  // The word Contents is formatted directly and has no heading style, so the contents field does
  // not list it.
  return para(centred(1440), run("<w:b/><w:sz w:val=\"32\"/>", "Contents")) + "<w:p>" + field +
         "</w:p>";
}

std::string detailLine(const std::string& text) {
  return para({}, run("<w:color w:val=\"666666\"/><w:sz w:val=\"18\"/>", text));
}

// Inner run properties, in the form run() takes; 16 half-points are 8 points.
const char* const kGrey = "<w:color w:val=\"888888\"/><w:sz w:val=\"16\"/>";
const char* const kEmptyRun = "<w:r><w:t></w:t></w:r>";

// The right-hand part of the header and footer sits at the right margin.
std::string rightTab(const docx::PageGeometry& page) {
  // The tab position counts from the left margin, so the width of the text area lands exactly on
  // the right margin. The paragraph properties must be the first thing inside the paragraph.
  return "<w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"" + std::to_string(page.textWidth()) +
         "\"/></w:tabs></w:pPr>";
}

std::string headerXml(const std::string& title, const std::string& genre, const ExportSettings& s) {
  std::string p;
  if (s.header.enabled) {
    p = "<w:p>" + rightTab(docx::pageGeometry(s));
    p += s.header.showStoryTitle ? run(kGrey, title) : kEmptyRun;
    // The genre hangs on a tab of its own, so it stays at the right margin even when the title on
    // the left is switched off.
    if (s.header.showGenre && !genre.empty()) p += "<w:r><w:tab/></w:r>" + run(kGrey, genre);
    p += "</w:p>";
  } else {
    // The section and the relationships refer to header1.xml whatever the settings say, so a
    // disabled header is still written, as one empty paragraph.
    p = std::string("<w:p>") + kEmptyRun + "</w:p>";
  }
  return std::string(kDeclaration) + "<w:hdr xmlns:w=\"" + kNsW + "\">" + p + "</w:hdr>";
}

std::string footerXml(const std::string& author, const ExportSettings& s) {
  // An empty author counts as switched off. Either half is enough to bring up the tabbed line;
  // with neither, the footer is an empty paragraph, since its part is referred to in any case.
  bool showAuthor = s.footer.showAuthorName && !author.empty();
  bool showNumber = s.footer.showPageNumber;
  std::string p;
  if (showAuthor || showNumber) {
    p = "<w:p>" + rightTab(docx::pageGeometry(s));
    p += showAuthor ? run(kGrey, author) : kEmptyRun;
    if (showNumber) {
      // run() writes text and cannot hold field characters, so these runs are put together by hand
      // and wrap the grey properties themselves.
      std::string grey = std::string("<w:rPr>") + kGrey + "</w:rPr>";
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

}  // namespace

// The body string grows in reading order: cover, title page, contents, the section break that ends
// the front matter, the chapters, and last the section properties for the chapters. In this
// function authorName serves just to sign the comments.
DocxBody buildDocxParts(const StoryContent& content, const ExportSettings& s,
                        const std::string& authorName) {
  const Story& story = content.story;
  docx::PageGeometry page = docx::pageGeometry(s);
  std::string body;
  std::optional<CoverImage> cover = coverOf(story, s);
  if (cover) body += coverParagraph(coverExtent(*cover, page));

  // 4320 twips are 3 inches above the title.
  ParaProps title = centred(4320);
  title.style = "Title";
  title.pageBreakBefore = cover.has_value();  // the cover fills its page
  body += para(title, run("<w:b/><w:sz w:val=\"48\"/>", story.title));
  std::string genre = textOf(story.genre);
  if (s.titlePage.showGenre && !genre.empty()) {
    ParaProps p = centred(200);
    p.style = "Subtitle";
    body += para(p, run("<w:i/><w:sz w:val=\"20\"/>", genre));
  }
  if (s.includeTableOfContents) body += contentsParagraphs();
  // The front matter is its own section, without header or footer.
  body += "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/>" + docx::pageXml(page) +
          "</w:sectPr></w:pPr></w:p>";

  // Numbering and comments each become one part for the whole document, so both objects live
  // outside the chapter loop and are turned into XML after it.
  docx::Numbering numbering;
  docx::Comments comments(authorName.empty() ? "Author" : authorName);
  docx::SceneLook look;
  // look keeps a pointer to the local collector, which must outlive the loop. With the switch off
  // the pointer stays unset and no scene's comments are handed over.
  if (s.includeComments) look.comments = &comments;
  std::vector<CoverImage> pictures;
  bool first = true;
  for (const OutlineChapter& entry : outlineOf(content)) {
    // Each chapter after the first begins a page. The break belongs to the chapter's first
    // paragraph rather than to a paragraph of its own: LibreOffice honours it there too.
    bool breakBefore = !first;
    first = false;
    // A part title stands above the chapter heading on the same page, so it takes over the page
    // break and clears it for the heading. For a second chapter that opens a part, the part title
    // breaks the page and the chapter title follows below it.
    if (s.showParts && entry.partTitle) {
      ParaProps p = centred(720);
      p.pageBreakBefore = breakBefore;
      breakBefore = false;
      body += para(
          p, run("<w:caps/><w:color w:val=\"888888\"/><w:sz w:val=\"20\"/>", *entry.partTitle));
    }
    // Direct spacing of 1440 twips, one inch, replaces the 480 of the Heading1 style. The style
    // itself must stay, because the contents field and the navigation pane find chapters by it.
    ParaProps heading = centred(1440);
    heading.style = "Heading1";
    heading.pageBreakBefore = breakBefore;
    body += para(heading, run("", entry.chapter->title));
    for (const Scene* scene : entry.scenes) {
      if (s.sceneDetails.enabled) {
        // The scene name is a plain bold paragraph without a heading style, so it stays out of the
        // contents.
        if (s.sceneDetails.showSceneName && !scene->title.empty()) {
          ParaProps p;
          p.before = 360;
          body += para(p, run("<w:b/><w:sz w:val=\"20\"/>", scene->title));
        }
        // A scene whose character is not found gets no line at all, not an empty label; the
        // location below works alike.
        if (s.sceneDetails.showPovCharacter)
          if (const Character* c = findCharacter(content, scene->pov_character_id))
            body += detailLine("POV: " + c->name);
        if (s.sceneDetails.showLocation)
          if (const Location* l = findLocation(content, scene->location_id))
            body += detailLine("Location: " + l->name);
        std::string date = textOf(scene->timeline_date);
        if (s.sceneDetails.showTimeline && !date.empty()) body += detailLine("Timeline: " + date);
      }
      // Pictures do not depend on the scene details switch. One that cannot be parsed is skipped
      // and uses up no number.
      if (auto picture = content.scenePictures.find(scene->id);
          picture != content.scenePictures.end())
        if (std::optional<CoverImage> image = parseCoverImage(picture->second)) {
          // The picture is stored first so that size() is its number counting from 1: the first
          // gets rIdPicture1 and is later packed as picture1.
          pictures.push_back(std::move(*image));
          body += pictureParagraph(pictures.back(), pictures.size());
        }
      // The scene's comments go to the collector before its blocks are written, because
      // appendSceneBlocks reaches the same collector through look.
      if (look.comments) comments.beginScene(textOf(scene->comments));
      docx::appendSceneBlocks(body, textOf(scene->content), look, numbering);
      // The separator follows each scene, the last one of a chapter included.
      body += para(centred(), run("", "* * *"));
    }
  }

  // Section properties placed directly in the body must be its last element and govern the last
  // section, here the chapters. The front matter's own properties name no header or footer, which
  // leaves those pages bare.
  body +=
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>" +
      docx::pageXml(page) + "</w:sectPr>";
  DocxBody out;
  out.document = std::string(kDeclaration) + "<w:document xmlns:wpc=\"" + kNsWpc + "\" xmlns:w=\"" +
                 kNsW + "\" xmlns:r=\"" + docx::kNsR + "\"><w:body>" + body +
                 "</w:body></w:document>";
  out.numbering = numbering.xml();
  out.styles = docx::documentStylesXml(story.language);
  // An empty string tells buildDocxPackage to leave out the comments part, its content type and
  // its relationship.
  if (!comments.empty()) out.comments = comments.xml();
  out.pictures = std::move(pictures);
  return out;
}

// Gives the document text alone; the styles, numbering, comments and pictures built with it are
// dropped.
std::string buildDocxBody(const StoryContent& content, const ExportSettings& settings) {
  return buildDocxParts(content, settings).document;
}

// The cover passed in must be the one the body was built with, or rIdCover in the body has no
// target. An optional part such as comments, cover or a picture needs three entries that agree: a
// content type, a relationship and the zip entry itself.
std::string buildDocxPackage(const DocxBody& body, const std::optional<CoverImage>& cover,
                             const std::string& storyTitle, const std::string& storyGenre,
                             const std::string& authorName, const ExportSettings& settings,
                             TimePoint stamp) {
  std::vector<docx::PartType> types = {{"/word/styles.xml", docx::kStylesType},
                                       {"/word/numbering.xml", docx::kNumberingType},
                                       {"/word/header1.xml", docx::kHeaderType},
                                       {"/word/footer1.xml", docx::kFooterType}};
  if (!body.comments.empty()) types.push_back({"/word/comments.xml", docx::kCommentsType});
  if (cover) types.push_back({"/word/media/cover." + cover->ext, cover->mimeType});
  for (size_t i = 0; i < body.pictures.size(); ++i)
    types.push_back({"/word/media/picture" + std::to_string(i + 1) + "." + body.pictures[i].ext,
                     body.pictures[i].mimeType});
  ZipWriter zip(stamp);
  zip.add("[Content_Types].xml", docx::contentTypesXml(types));
  zip.add("_rels/.rels", docx::packageRelsXml());
  zip.add("word/document.xml", body.document);
  zip.add("word/styles.xml", body.styles);
  zip.add("word/numbering.xml", body.numbering);
  zip.add("word/header1.xml", headerXml(storyTitle, storyGenre, settings));
  zip.add("word/footer1.xml", footerXml(authorName, settings));
  if (!body.comments.empty()) zip.add("word/comments.xml", body.comments);
  // These targets are relative to the word folder, where document.xml lies, while the content
  // types above use full paths from the package root.
  std::string rels = std::string(kDeclaration) + "<Relationships xmlns=\"" +
                     docx::kNsRelationships + "\">" +
                     docx::relationship("rIdStyles", "styles", "styles.xml") +
                     docx::relationship("rIdNumbering", "numbering", "numbering.xml") +
                     docx::relationship("rIdHeader", "header", "header1.xml") +
                     docx::relationship("rIdFooter", "footer", "footer1.xml");
  if (!body.comments.empty()) rels += docx::relationship("rIdComments", "comments", "comments.xml");
  if (cover) rels += docx::relationship("rIdCover", "image", "media/cover." + cover->ext);
  // The index plus one repeats the numbering of pictureParagraph, and the extension must be the
  // same as in the content type and the file name.
  for (size_t i = 0; i < body.pictures.size(); ++i)
    rels +=
        docx::relationship("rIdPicture" + std::to_string(i + 1), "image",
                           "media/picture" + std::to_string(i + 1) + "." + body.pictures[i].ext);
  zip.add("word/_rels/document.xml.rels", rels + "</Relationships>");
  if (cover)
    zip.add("word/media/cover." + cover->ext,
            std::string(cover->bytes.begin(), cover->bytes.end()));
  for (size_t i = 0; i < body.pictures.size(); ++i)
    zip.add("word/media/picture" + std::to_string(i + 1) + "." + body.pictures[i].ext,
            std::string(body.pictures[i].bytes.begin(), body.pictures[i].bytes.end()));
  return zip.finish();
}

// The cover is parsed a second time here; the same story and settings give the same answer as
// inside buildDocxParts.
std::string buildDocx(const StoryContent& content, const ExportSettings& settings,
                      const std::string& authorName, TimePoint stamp) {
  const Story& story = content.story;
  return buildDocxPackage(buildDocxParts(content, settings, authorName), coverOf(story, settings),
                          story.title, textOf(story.genre), authorName, settings, stamp);
}

}  // namespace velnor
