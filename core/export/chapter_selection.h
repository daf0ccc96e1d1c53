#pragma once
// Choosing which chapters of a story go out. The export dialog names chapters by id; the command
// line by their numbers in export order ("1-3,5"). Either way the content is cut down before any
// writer runs, so every format sees the same story: a chapter left out takes its scenes with it,
// and a part with no chapter left is dropped, so no writer prints its line.
//
// Failures throw velnor::Error with a message meant for the writer. Pure functions.
#include <cstddef>
#include <string>
#include <vector>

#include "core/export/export.h"

namespace velnor {

// The content with only the chapters named in `chapterIds` (any order; export order is kept).
// Throws Error::invalidArgument when the list is empty or names a chapter that is not one of the
// story's live chapters in export order.
StoryContent selectChapters(const StoryContent& content,
                            const std::vector<std::string>& chapterIds);

// Reads chapter numbers ("1-3,5": numbers and ranges joined by commas, 1-based, spaces allowed
// around each piece) for a story of `chapterCount` chapters. Returns the 0-based indexes in
// ascending order, each once. Throws Error::invalidArgument for a malformed list, a backwards
// range or a number outside 1…chapterCount.
std::vector<std::size_t> parseChapterNumbers(const std::string& text, std::size_t chapterCount);

}  // namespace velnor
