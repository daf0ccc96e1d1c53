#pragma once
// Whole-file reads and writes. Thread-safe; failures throw Error::io naming the path.
#include <string>

namespace velnor {

std::string readWholeFile(const std::string& path);
// Creates or replaces the file. The bytes go to a temporary file beside it first, so a failed
// write never leaves a half-written file in place of a good one.
void writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace velnor
