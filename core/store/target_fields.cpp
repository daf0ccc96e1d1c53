/*
 * Checks the target fields that are present in a field map; an absent one passes.
 */
#include "core/store/target_fields.h"

#include "core/base/calendar_date.h"
#include "core/base/error.h"

namespace velnor {

void checkTargetFields(const Json& fields) {
  if (auto it = fields.find("deadline"); it != fields.end()) {
    const std::string& date = it->get_ref<const std::string&>();
    if (!date.empty() && !dayOfIsoDate(date))
      throw Error::invalidArgument("The deadline \"" + date + "\" is not a date (YYYY-MM-DD)");
  }
  if (auto it = fields.find("writing_days"); it != fields.end()) {
    int64_t mask = it->get<int64_t>();
    // 1 is Monday alone and 127 all seven days, so 0 (no day) and 128 (an eighth bit) are refused.
    if (mask < 1 || mask > 127)
      throw Error::invalidArgument("The writing days must name at least one weekday");
  }
  // Null passes, since the column may be NULL.
  if (auto it = fields.find("target_words"); it != fields.end() && !it->is_null()) {
    if (it->get<int64_t>() < 0) throw Error::invalidArgument("A word target cannot be below zero");
  }
}

}  // namespace velnor
