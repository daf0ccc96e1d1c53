// Markdown export.
#include "core/base/error.h"
#include "core/export/export.h"

namespace velnor {

std::string buildMarkdown(const StoryContent&, const ExportOptions&) {
  throw Error::invalidArgument("Markdown export is not available yet");
}

}  // namespace velnor
