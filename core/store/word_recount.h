#pragma once
// Bringing stored word counts up to the current counting rule (core/text/text.h). When the rule
// changes, every scene's `word_count` is counted again from its `content`, and every chapter's
// total summed again, once per database: a key in `sync_meta` remembers which rule the stored
// counts follow. These writes touch neither `updated_at` nor `sync_status`, since the count
// follows from the text every device holds: no row becomes pending and no device sees a
// conflict. Snapshots keep the counts they were saved with.
//
// Not thread-safe: call on the database's thread. Database failures throw Error::database; the
// recount is one transaction, so a failure changes nothing and the next start tries again.
#include <cstdint>

namespace velnor {

class Database;

// The rule the stored counts follow, as kept in `sync_meta`.
inline constexpr const char* kWordCountRuleKey = "word_count_rule";
inline constexpr const char* kWordCountRule = "2";

// Recounts when the stored rule is not the current one; returns the number of scenes whose
// count changed (0 when the counts were already current).
int64_t recountWordsOnce(Database& db);

}  // namespace velnor
