// The standard manuscript as agents and editors ask for it: the writer's name and contact lines
// and a rounded word count on the first page, title and by-line halfway down it, a running
// header "Surname / Short title / page" from the second page on, each chapter on a new page a
// third of the way down, "#" between scenes and "END" after the last; 12 pt, double-spaced,
// half-inch indents. The classic look is Courier New with italics underlined, the modern one
// Times New Roman with italics kept.
#include <algorithm>
#include <string>
#include <vector>

#include "core/archive/zip_archive.h"
#include "core/export/docx_ooxml.h"
#include "core/export/export.h"
#include "core/export/outline.h"

namespace velnor {
namespace {

using docx::appendParaProps;
using docx::appendRun;
using docx::kDeclaration;
using docx::kNsW;
using docx::ParaProps;

// Single-spaced line height of 12-point Courier New and Times New Roman, in twentieths of a point
// (a little over the size: the faces' line gap).
constexpr int kSingleLine = 276;

std::string styled(const char* style, const std::string& runs, int before = -1) {
  ParaProps p;
  p.style = style;
  p.before = before;
  std::string out = "<w:p>";
  appendParaProps(out, p);
  return out + runs + "</w:p>";
}

std::string textRun(const std::string& text) {
  std::string out;
  appendRun(out, "", text, true);
  return out;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string withThousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

namespace docx {

// Rounded to the nearest hundred, as a manuscript states its length; a text under a hundred
// words has its exact count, since "about 0 words" would tell an editor nothing.
std::string manuscriptWordCount(std::size_t words) {
  if (words < 100) return std::to_string(words) + (words == 1 ? " word" : " words");
  return "about " + withThousands((words + 50) / 100 * 100) + " words";
}

// "Surname / Short title / ": the last word of the author name and the title's first three.
// Without an author name the header keeps the placeholder whole ("Author Name"), as the first
// page does: its last word alone would read as a real surname.
std::string manuscriptHeaderText(const std::string& authorName, const std::string& title) {
  std::vector<std::string> author = wordsOf(authorName);
  std::string surname = author.empty() ? "Author Name" : author.back();
  std::vector<std::string> words = wordsOf(title);
  std::string shortTitle;
  for (std::size_t i = 0; i < words.size() && i < 3; ++i) shortTitle += (i ? " " : "") + words[i];
  return surname + " / " + (shortTitle.empty() ? "" : shortTitle + " / ");
}

}  // namespace docx

std::string buildManuscript(const StoryContent& content, const ExportOptions& options) {
  const ExportSettings& s = options.settings;
  const Story& story = content.story;
  docx::PageGeometry page = docx::pageGeometry(s);
  bool modern = s.manuscriptStyle == "modern";
  docx::ManuscriptLook look;
  look.font = modern ? "Times New Roman" : "Courier New";
  look.italicAsUnderline = !modern;

  std::vector<OutlineChapter> outline = outlineOf(content);
  std::size_t words = 0;
  for (const OutlineChapter& entry : outline)
    for (const Scene* scene : entry.scenes) words += countWords(textOf(scene->content));

  std::string author = wordsOf(options.authorName).empty() ? "Author Name" : options.authorName;
  std::vector<std::string> contact = {wordsOf(options.legalName).empty() ? author
                                                                         : options.legalName};
  for (const std::string& line : options.addressLines)
    if (!wordsOf(line).empty()) contact.push_back(line);
  for (const std::string* line : {&options.email, &options.phone})
    if (!wordsOf(*line).empty()) contact.push_back(*line);

  std::string body;
  // First page: the contact block at the left, the count against the right margin.
  body += styled("Contact", textRun(contact[0]) + "<w:r><w:tab/></w:r>" +
                                textRun(docx::manuscriptWordCount(words)));
  for (std::size_t i = 1; i < contact.size(); ++i) body += styled("Contact", textRun(contact[i]));
  // The title and by-line (two double-spaced lines) centred on the page's middle.
  int before = page.height / 2 - page.margin - static_cast<int>(contact.size()) * kSingleLine -
               2 * kSingleLine;
  body += styled("Title", textRun(story.title), std::max(before, 480));
  body += styled("Byline", textRun("by " + author));

  docx::Numbering numbering;
  docx::SceneLook sceneLook;
  sceneLook.italicAsUnderline = look.italicAsUnderline;
  sceneLook.ruleAsHash = true;
  sceneLook.justify = false;
  for (const OutlineChapter& entry : outline) {
    // The heading style starts the page and leaves the top third empty.
    body += styled("Heading1", textRun(toUpperFull(entry.chapter->title)));
    for (std::size_t i = 0; i < entry.scenes.size(); ++i) {
      if (i > 0) body += styled("SceneBreak", textRun("#"));
      docx::appendSceneBlocks(body, textOf(entry.scenes[i]->content), sceneLook, numbering);
    }
  }
  body += styled("SceneBreak", textRun("END"));

  body +=
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
      "<w:headerReference w:type=\"first\" r:id=\"rIdFirstHeader\"/>" +
      docx::pageXml(page) + "<w:titlePg/></w:sectPr>";
  std::string document = std::string(kDeclaration) + "<w:document xmlns:w=\"" + kNsW +
                         "\" xmlns:r=\"" + docx::kNsR + "\"><w:body>" + body +
                         "</w:body></w:document>";

  // Every page after the first: "Surname / Short title / " and the page number.
  std::string header = "<w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>" +
                       textRun(docx::manuscriptHeaderText(options.authorName, story.title)) +
                       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                       "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                       "<w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  auto headerPart = [](const std::string& paragraph) {
    return std::string(kDeclaration) + "<w:hdr xmlns:w=\"" + kNsW + "\">" + paragraph + "</w:hdr>";
  };

  ZipWriter zip(options.stamp);
  zip.add("[Content_Types].xml",
          docx::contentTypesXml({{"/word/styles.xml", docx::kStylesType},
                                 {"/word/numbering.xml", docx::kNumberingType},
                                 {"/word/header1.xml", docx::kHeaderType},
                                 {"/word/header2.xml", docx::kHeaderType}}));
  zip.add("_rels/.rels", docx::packageRelsXml());
  zip.add("word/document.xml", document);
  zip.add("word/styles.xml", docx::manuscriptStylesXml(story.language, look, page));
  zip.add("word/numbering.xml", numbering.xml());
  zip.add("word/header1.xml", headerPart(header));
  zip.add("word/header2.xml", headerPart("<w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr></w:p>"));
  zip.add("word/_rels/document.xml.rels",
          std::string(kDeclaration) + "<Relationships xmlns=\"" + docx::kNsRelationships + "\">" +
              docx::relationship("rIdStyles", "styles", "styles.xml") +
              docx::relationship("rIdNumbering", "numbering", "numbering.xml") +
              docx::relationship("rIdHeader", "header", "header1.xml") +
              docx::relationship("rIdFirstHeader", "header", "header2.xml") + "</Relationships>");
  return zip.finish();
}

}  // namespace velnor
