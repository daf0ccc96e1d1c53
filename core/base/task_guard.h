#pragma once
// One task of a worker thread, run so that no failure of it can end the process: whatever it
// throws is caught and logged with the worker's and the task's names ("[worker] velnor-sync:
// session restore failed: file is not a database"). A task that must report its failure where
// its result is used catches it itself first; this is the last guard.
//
// Any thread; `log` is called on the worker's thread.
#include <functional>
#include <string>
#include <string_view>

namespace velnor {

// Runs `task`; returns false when it threw (after logging the failure through `log`).
bool runGuarded(std::string_view worker, std::string_view what, const std::function<void()>& task,
                const std::function<void(const std::string&)>& log);

}  // namespace velnor
