/*
 * Compares the rule marker in sync_meta with the current rule and, when they differ, rewrites the
 * scene counts that are off and then every chapter total.
 */
#include "core/store/word_recount.h"

#include <string>
#include <utility>
#include <vector>

#include "core/base/numbers.h"
#include "core/store/database.h"
#include "core/text/text.h"

namespace velnor {

int64_t recountWordsOnce(Database& db) {
  {
    auto q = db.query("SELECT value FROM sync_meta WHERE key = ?1");
    q.bind(1, kWordCountRuleKey);
    // A missing or NULL marker also leads to the recount.
    if (q.step() && !q.isNull(0) && q.getText(0) == kWordCountRule) return 0;
  }
  return db.transaction([&] {
    // Gathered first, so no scene row is updated while the SELECT over scenes is still being
    // stepped.
    std::vector<std::pair<std::string, int64_t>> changed;
    {
      auto q = db.query("SELECT id, content, word_count FROM scenes");
      while (q.step()) {
        auto words = static_cast<int64_t>(countWords(q.isNull(1) ? "" : q.getTextView(1)));
        if (q.isNull(2) || q.getInt(2) != words) changed.emplace_back(q.getText(0), words);
      }
    }
    // The scenes go first, since the chapter totals below are summed from these rows.
    for (const auto& [id, words] : changed)
      db.execute("UPDATE scenes SET word_count = ?2 WHERE id = ?1", {id, words});
    // Every total, as recalcChapterWordCount sums it: live scenes, each count bounded.
    db.execute(
        "UPDATE chapters SET word_count = (SELECT COALESCE(SUM(MIN(MAX(s.word_count, 0), ?1)), 0)"
        " FROM scenes s WHERE s.chapter_id = chapters.id AND s.deleted_at IS NULL)",
        {kMaxWordCount});
    db.execute("INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?1, ?2)",
               {kWordCountRuleKey, kWordCountRule});
    return static_cast<int64_t>(changed.size());
  });
}

}  // namespace velnor
