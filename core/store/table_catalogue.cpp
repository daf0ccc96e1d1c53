#include "core/store/table_catalogue.h"

#include "core/base/error.h"

namespace velnor {
namespace {

// A column as the list below spells it: its kind first, then what sets it apart.
struct Column {
  CatalogueColumn c;
  Column& required() {
    c.notNull = true;
    return *this;
  }
  Column& defaults(SqlValue v) {
    c.byDefault = std::move(v);
    return *this;
  }
  Column& editable() {
    c.editable = true;
    return *this;
  }
  Column& since(int64_t migration) {
    c.addedIn = migration;
    return *this;
  }
};

Column of(const char* name, SqlKind kind) {
  Column c;
  c.c.name = name;
  c.c.kind = kind;
  return c;
}
Column text(const char* name) {
  return of(name, SqlKind::Text);
}
Column whole(const char* name) {
  return of(name, SqlKind::Whole);
}
Column key(const char* name) {
  Column k = text(name);
  k.c.primaryKey = true;
  return k;
}

std::vector<CatalogueColumn> bookkeeping() {
  std::vector<CatalogueColumn> out;
  for (Column c : {text("created_at").required(), text("updated_at").required(), text("deleted_at"),
                   text("sync_status").defaults("synced"), text("server_updated_at")}) {
    c.c.bookkeeping = true;
    out.push_back(c.c);
  }
  return out;
}

// A table of the first schema, and the columns later migrations appended to it. A synchronised
// table's first columns end with the bookkeeping ones.
CatalogueTable table(const char* name, bool synced, std::initializer_list<Column> first,
                     std::initializer_list<Column> later = {}) {
  CatalogueTable t;
  t.name = name;
  t.synced = synced;
  for (const Column& c : first) t.columns.push_back(c.c);
  if (synced)
    for (CatalogueColumn& c : bookkeeping()) t.columns.push_back(std::move(c));
  for (const Column& c : later) t.columns.push_back(c.c);
  return t;
}

// A table a later migration created: every column of it, the bookkeeping ones too, is that
// migration's.
CatalogueTable laterTable(CatalogueTable t, int64_t migration) {
  for (CatalogueColumn& c : t.columns) c.addedIn = migration;
  return t;
}

constexpr bool kSynced = true;

std::vector<CatalogueTable> build() {
  const SqlValue kNone = std::string();
  std::vector<CatalogueTable> tables = {
      table("stories", kSynced,
            {key("id"), text("title").required().editable(), text("genre").editable(),
             text("status").defaults("drafting").editable(), text("synopsis").editable(),
             text("cover_image").editable(), whole("target_words").editable(),
             of("tags", SqlKind::List).defaults("[]").editable(),
             of("archived", SqlKind::Truth).defaults(int64_t{0})},
            // A language tag; empty for the writer's own languages.
            {text("language").defaults(kNone).editable().since(3),
             // An ISO date ("2027-03-01"); empty for none.
             text("deadline").defaults(kNone).editable().since(5),
             // The weekdays written on, Monday the lowest bit; 127 is every day.
             whole("writing_days").defaults(int64_t{127}).editable().since(5),
             // The story's own character and location fields: JSON lists of definitions.
             text("character_fields").defaults("[]").editable().since(7),
             text("location_fields").defaults("[]").editable().since(7),
             // The writer's own scene statuses, a JSON list of {id, name, colour}.
             text("scene_labels").defaults("[]").editable().since(8)}),
      table("parts", kSynced,
            {key("id"), text("story_id").required(), text("title").required().editable(),
             whole("position").required().defaults(int64_t{0})}),
      table("chapters", kSynced,
            {key("id"), text("story_id").required(), text("part_id").editable(),
             text("title").required().editable(), text("status").defaults("not_started").editable(),
             text("notes").editable(), whole("position").required().defaults(int64_t{0}).editable(),
             whole("word_count").defaults(int64_t{0}).editable()},
            // The chapter's word target; 0 for none.
            {whole("target_words").defaults(int64_t{0}).editable().since(5)}),
      table("scenes", kSynced,
            {key("id"), text("chapter_id").required().editable(), text("story_id").required(),
             text("title").required().defaults(kNone).editable(), text("content").editable(),
             whole("position").required().defaults(int64_t{0}).editable(),
             text("pov_character_id").editable(), text("location_id").editable(),
             text("mood").editable(), text("timeline_date").editable(), text("notes").editable(),
             whole("word_count").defaults(int64_t{0}).editable()},
            // The comments on the text, a JSON list (core/store/scene_comments.h).
            {text("comments").defaults("[]").editable().since(6),
             // A built-in status (to_do, first_draft, revised, final) or one of the story's labels.
             text("status").defaults("to_do").editable().since(8)}),
      table("scene_versions", !kSynced,
            {key("id"), text("scene_id").required(), text("content"), whole("word_count"),
             text("saved_at").required()},
            // Set for a kept snapshot (never pruned), e.g. the version a conflict did not keep.
            {text("name").since(4)}),
      table(
          "characters", kSynced,
          {key("id"), text("story_id").required(), text("name").required().editable(),
           text("role").editable(), text("description").editable(), text("personality").editable(),
           text("backstory").editable(), text("notes").editable(), text("image").editable()},
          // Values of the story's own fields, a JSON object keyed by field id.
          {text("field_values").defaults("{}").editable().since(7)}),
      table("locations", kSynced,
            {key("id"), text("story_id").required(), text("name").required().editable(),
             text("type").editable(), text("description").editable(), text("notes").editable(),
             text("image").editable()},
            {text("field_values").defaults("{}").editable().since(7)}),
      table("world_notes", kSynced,
            {key("id"), text("story_id").required(), text("title").required().editable(),
             text("category").editable(), text("content").editable()}),
      table("writing_sessions", !kSynced,
            {key("id"), text("scene_id").required(), text("story_id").required(),
             whole("words_written").defaults(int64_t{0}), text("started_at").required(),
             text("ended_at")}),
      table("settings", !kSynced, {key("key"), text("value")}),
      table("sync_meta", !kSynced, {key("key"), text("value")}),
      // Both versions of a non-scene record settled in a sync conflict; this device only.
      table("conflict_archive", !kSynced,
            {key("id").since(4), text("kind").required().since(4),
             text("record_id").required().since(4), text("title").required().since(4),
             text("archived_at").required().since(4), text("local_version").required().since(4),
             text("cloud_version").required().since(4)}),
      // Two characters of a story and how they stand to each other.
      laterTable(
          table("relationships", kSynced,
                {key("id"), text("story_id").required(), text("from_character_id").required(),
                 text("to_character_id").required(), text("kind").required().editable(),
                 text("note").required().defaults(kNone).editable()}),
          7),
  };
  // The derived lists point into the names, so they are made where the tables stay.
  for (CatalogueTable& t : tables) {
    for (const CatalogueColumn& c : t.columns) {
      if (c.editable) t.editableKeys.push_back(c.name.c_str());
      t.columnList += (t.columnList.empty() ? "" : ", ") + c.name;
    }
  }
  return tables;
}

}  // namespace

const char* CatalogueColumn::sqlType() const {
  return kind == SqlKind::Whole || kind == SqlKind::Truth ? "INTEGER" : "TEXT";
}

std::optional<std::string> CatalogueColumn::defaultSql() const {
  if (!byDefault) return std::nullopt;
  if (const auto* n = std::get_if<int64_t>(&*byDefault)) return std::to_string(*n);
  if (const auto* t = std::get_if<std::string>(&*byDefault)) {
    std::string quoted = "'";
    for (char ch : *t) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    return quoted + "'";
  }
  throw Error::invalidArgument("The default of " + name + " is neither a number nor a text");
}

const CatalogueColumn* CatalogueTable::column(std::string_view wanted) const {
  for (const CatalogueColumn& c : columns)
    if (c.name == wanted) return &c;
  return nullptr;
}

const std::vector<CatalogueTable>& tableCatalogue() {
  // Built once and never moved again: the tables' key lists point into it.
  static const std::vector<CatalogueTable> kTables = build();
  return kTables;
}

const CatalogueTable* findCatalogueTable(std::string_view name) {
  for (const CatalogueTable& t : tableCatalogue())
    if (t.name == name) return &t;
  return nullptr;
}

const CatalogueTable& catalogueTable(std::string_view name) {
  if (const CatalogueTable* t = findCatalogueTable(name)) return *t;
  throw Error::invalidArgument("No table " + std::string(name) + " in the catalogue");
}

}  // namespace velnor
