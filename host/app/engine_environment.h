#pragma once
// What the web engine reads as it starts, set before the QApplication is made: the
// remote-debugging port only when VELNOR_REMOTE_DEBUGGING_PORT asks for it (tests, on
// 127.0.0.1), the window's renderer, and the spell-checking dictionaries: those beside the
// program (or in QTWEBENGINE_DICTIONARIES_PATH when set) are linked into the data folder's
// "spelling" folder, which the engine then reads (host/app/spelling_host.h).
// Window thread, before any Qt object exists.
#include <filesystem>
#include <string>
#include <vector>

namespace velnor::host {

// `argv0`: the program's first argument, used when /proc/self/exe cannot name the program.
// Returns the tags of the spelling dictionaries shipped ("en-GB"…), sorted.
std::vector<std::string> prepareEngineEnvironment(const char* argv0,
                                                  const std::filesystem::path& dataDir);

}  // namespace velnor::host
