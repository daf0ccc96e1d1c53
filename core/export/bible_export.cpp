/*
 * Exports a story's characters, locations and world notes as a Word document or PDF by dressing
 * them up as a story. loadBibleContent collects the records, bibleAsStory turns each kind into
 * chapters and each record into a scene whose content is HTML, and buildBible hands the result to
 * the same builders that take a StoryContent, with settings fixed for this purpose.
 * exportBibleToFile runs these steps in order and writes the file.
 */
#include "core/export/bible_export.h"

#include <map>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/export/export_service.h"
#include "core/platform/files.h"
#include "core/store/bible_fields.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// The label is escaped as well as the value, because ownFields passes names that come from the
// story's field list.
std::string line(const std::string& label, const std::string& value) {
  return "<p><strong>" + escapeXml(label) + ":</strong> " + escapeXml(value) + "</p>";
}

// A long text keeps its paragraphs: each line of the writer's text is one.
std::string longText(const std::string& label, const std::string& value) {
  std::string out = "<p><strong>" + escapeXml(label) + "</strong></p>";
  size_t start = 0;
  // Blank lines make no paragraph: "one\n\ntwo" gives "one" and "two". After the last line `start`
  // is size + 1, which ends the loop, and an empty value passes through once and adds nothing.
  while (start <= value.size()) {
    size_t end = value.find('\n', start);
    if (end == std::string::npos) end = value.size();
    std::string para = value.substr(start, end - start);
    // A lone "\r" is a blank line of text with CRLF line ends.
    if (!para.empty() && para != "\r") out += "<p>" + escapeXml(para) + "</p>";
    start = end + 1;
  }
  return out;
}

void optionalText(std::string& html, const char* label, const OptText& v, bool isLong) {
  if (!v || v->empty()) return;
  html += isLong ? longText(label, *v) : line(label, *v);
}

std::string valueText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number()) return v.dump();
  // Booleans, lists, objects and null have no text form here; ownFields takes the empty result as
  // no value and leaves the field out.
  return "";
}

// The story's own fields that hold a value, in the story's order.
void ownFields(std::string& html, const std::vector<BibleField>& fields,
               const std::string& valuesText) {
  Json values = Json::object();
  // If the text cannot be parsed, `values` stays the empty object, so the entry goes out without
  // these fields and the export is not stopped.
  try {
    values = parseJson(valuesText.empty() ? "{}" : valuesText, "The field values");
  } catch (const Error&) {
  }
  if (!values.is_object()) return;
  for (const BibleField& f : fields) {
    // Values are kept under the field's id, so renaming a field does not lose them, and a value
    // whose field is no longer listed is not printed.
    auto it = values.find(f.id);
    if (it == values.end()) continue;
    std::string text = valueText(*it);
    if (text.empty()) continue;
    html += f.kind == "long_text" ? longText(f.name, text) : line(f.name, text);
  }
}

Scene entry(const std::string& id, const std::string& chapterId, const std::string& storyId,
            int64_t position, const std::string& title, std::string html) {
  Scene s;
  s.id = id;
  s.chapter_id = chapterId;
  s.story_id = storyId;
  s.position = position;
  s.title = title;
  s.content = std::move(html);
  return s;
}

Chapter chapter(const std::string& id, const std::string& storyId, int64_t position,
                const std::string& title) {
  Chapter c;
  c.id = id;
  c.story_id = storyId;
  c.position = position;
  c.title = title;
  return c;
}

}  // namespace

// Builds a story that exists only for the export. The id prefixes "bible-c-", "bible-l-" and
// "bible-n-" keep a character, a location and a note apart even if their own ids were equal. Scene
// positions start again at 0 in each chapter, while `chapterAt` runs on through all of them.
StoryContent bibleAsStory(const BibleContent& bible) {
  StoryContent out;
  const std::string& storyId = bible.story.id;
  out.story.id = storyId;
  out.story.title = bible.story.title + " - Story bible";
  out.story.language = bible.story.language;
  auto characterFields = readFieldList(bible.story.character_fields);
  auto locationFields = readFieldList(bible.story.location_fields);
  std::map<std::string, std::string> names;
  // Gathered before the main loop, since a relationship may name a character that comes later in
  // the list.
  for (const Character& c : bible.characters) names[c.id] = c.name;

  int64_t chapterAt = 0;
  if (!bible.characters.empty()) {
    out.chapters.push_back(chapter("bible-characters", storyId, chapterAt++, "Characters"));
    int64_t at = 0;
    for (const Character& c : bible.characters) {
      if (c.deleted_at) continue;
      std::string html;
      optionalText(html, "Role", c.role, false);
      optionalText(html, "Physical Description", c.description, true);
      optionalText(html, "Personality", c.personality, true);
      optionalText(html, "Backstory", c.backstory, true);
      optionalText(html, "Private Notes", c.notes, true);
      ownFields(html, characterFields, c.field_values);
      std::string related;
      for (const Relationship& r : bible.relationships) {
        // One relationship shows under both its characters: a record from A to B lists B under A
        // and A under B, with the same kind and note.
        if (r.deleted_at || (r.from_character_id != c.id && r.to_character_id != c.id)) continue;
        const std::string& other =
            r.from_character_id == c.id ? r.to_character_id : r.from_character_id;
        auto name = names.find(other);
        // Without a name there is nothing to print, so a relationship to a character outside this
        // list is dropped.
        if (name == names.end()) continue;
        related += "<li><strong>" + escapeXml(name->second) + "</strong> (" + escapeXml(r.kind) +
                   ")" + (r.note.empty() ? "" : ": " + escapeXml(r.note)) + "</li>";
      }
      if (!related.empty()) html += "<p><strong>Relationships</strong></p><ul>" + related + "</ul>";
      out.scenes.push_back(entry("bible-c-" + c.id, "bible-characters", storyId, at++, c.name,
                                 html.empty() ? "<p></p>" : html));
      // The key must be the id given to the scene just above, as that is what ties the picture to
      // its entry.
      if (c.image) out.scenePictures["bible-c-" + c.id] = *c.image;
    }
  }
  if (!bible.locations.empty()) {
    out.chapters.push_back(chapter("bible-locations", storyId, chapterAt++, "Locations"));
    int64_t at = 0;
    for (const Location& l : bible.locations) {
      if (l.deleted_at) continue;
      std::string html;
      optionalText(html, "Type", l.type, false);
      optionalText(html, "Description", l.description, true);
      optionalText(html, "Notes", l.notes, true);
      ownFields(html, locationFields, l.field_values);
      out.scenes.push_back(entry("bible-l-" + l.id, "bible-locations", storyId, at++, l.name,
                                 html.empty() ? "<p></p>" : html));
      if (l.image) out.scenePictures["bible-l-" + l.id] = *l.image;
    }
  }
  // One chapter per category, in the notes' order (category, then title).
  std::string category;
  std::string chapterId;
  int64_t at = 0;
  for (const WorldNote& n : bible.worldNotes) {
    if (n.deleted_at) continue;
    std::string mine = n.category.value_or("General");
    // Only the note before is compared, so the notes must arrive sorted by category; otherwise a
    // category would get several chapters. The test for an empty `chapterId` opens the first
    // chapter even when the first note's category is an empty string.
    if (chapterId.empty() || mine != category) {
      category = mine;
      // The number goes on from the chapters before: with characters and locations present, the
      // first notes chapter is "bible-notes-2" at position 2.
      chapterId = "bible-notes-" + std::to_string(chapterAt);
      out.chapters.push_back(chapter(chapterId, storyId, chapterAt++, "World Notes: " + category));
      at = 0;
    }
    std::string html = n.content && !n.content->empty() ? longText("", *n.content) : "";
    // The label paragraph of a note's body is empty; the body's own paragraphs remain.
    std::string emptyLabel = "<p><strong></strong></p>";
    // rfind with position 0 only asks whether the text begins with the label, so the same markup
    // further on is not touched.
    if (html.rfind(emptyLabel, 0) == 0) html.erase(0, emptyLabel.size());
    out.scenes.push_back(entry("bible-n-" + n.id, chapterId, storyId, at++, n.title,
                               html.empty() ? "<p></p>" : html));
  }
  return out;
}

ExportSettings bibleExportSettings() {
  ExportSettings s;
  s.includeCoverPage = false;
  s.titlePage.showGenre = false;
  s.includeTableOfContents = true;
  s.header.showGenre = false;
  s.footer.showAuthorName = true;
  s.showParts = false;
  s.sceneDetails.enabled = true;
  // The scene names carry the names of the characters, locations and notes, so without them the
  // entries would have no headings.
  s.sceneDetails.showSceneName = true;
  s.sceneDetails.showPovCharacter = false;
  s.sceneDetails.showLocation = false;
  s.sceneDetails.showTimeline = false;
  return s;
}

std::string buildBible(ExportFormat format, const BibleContent& bible,
                       const ExportOptions& options) {
  StoryContent content = bibleAsStory(bible);
  ExportSettings settings = bibleExportSettings();
  // Of the caller's settings only the page size is taken over; the rest are meant for a manuscript
  // and stay as fixed above.
  settings.pageSize = options.settings.pageSize;
  switch (format) {
    case ExportFormat::Docx:
      return buildDocx(content, settings, options.authorName, options.stamp);
    case ExportFormat::Pdf:
      return buildPdf(content, settings, options.authorName);
    default:
      throw Error::invalidArgument("The story bible goes out as a Word document or a PDF");
  }
}

BibleContent loadBibleContent(StoreContext& store, const std::string& storyId) {
  BibleContent out;
  auto story = store.manuscript().getStory(storyId);
  // A story marked as deleted is reported just like one that does not exist.
  if (!story || story->deleted_at) throw Error::notFound("Story not found: " + storyId);
  out.story = *story;
  StoryBibleRepository& bible = store.storyBible();
  out.characters = bible.getCharacters(storyId);
  out.locations = bible.getLocations(storyId);
  out.worldNotes = bible.getWorldNotes(storyId);
  out.relationships = bible.getRelationships(storyId);
  return out;
}

std::string suggestedBibleFileName(const Story& story, ExportFormat format) {
  // Every format other than PDF gets the "docx" ending, including those that buildBible refuses.
  return story.title + " - Story bible." + (format == ExportFormat::Pdf ? "pdf" : "docx");
}

void exportBibleToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path, Files& files) {
  // Tested before the store is read, so a wrong format costs no work. buildBible makes the same
  // test for callers that come to it directly.
  if (format != ExportFormat::Docx && format != ExportFormat::Pdf)
    throw Error::invalidArgument("The story bible goes out as a Word document or a PDF");
  BibleContent bible = loadBibleContent(store, storyId);
  ExportOptions options = exportOptionsFrom(storedPreferences(store), store.clock().now());
  writeWholeFile(path, buildBible(format, bible, options), files);
}

}  // namespace velnor
