/*
 * Turns anything a task throws into one log line and a false result; the text is built after the
 * handlers, so both kinds share it, and an empty `log` drops it.
 */
#include "core/base/task_guard.h"

#include <exception>

namespace velnor {

bool runGuarded(std::string_view worker, std::string_view what, const std::function<void()>& task,
                const std::function<void(const std::string&)>& log) {
  std::string failure;
  try {
    task();
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an unknown failure";
  }
  if (log)
    log("[worker] " + std::string(worker) + ": " + std::string(what) + " failed: " + failure);
  return false;
}

}  // namespace velnor
