#pragma once
// What the web engine reads as it starts, set before the QApplication is made: the
// remote-debugging port only when VELNOR_REMOTE_DEBUGGING_PORT asks for it (tests, on
// 127.0.0.1), the window's renderer, and the spell-checking dictionaries beside the program.
// Window thread, before any Qt object exists.
#include <QStringList>

namespace velnor::host {

// `argv0`: the program's first argument, used when /proc/self/exe cannot name the program.
void prepareEngineEnvironment(const char* argv0);

// The writer's own language where a dictionary for it was built, and American English always.
QStringList spellCheckLanguages();

}  // namespace velnor::host
