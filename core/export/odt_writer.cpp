// OpenDocument text export.
#include "core/base/error.h"
#include "core/export/export.h"

namespace velnor {

std::string buildOdt(const StoryContent&, const ExportOptions&) {
  throw Error::invalidArgument("OpenDocument export is not available yet");
}

}  // namespace velnor
