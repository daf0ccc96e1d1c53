#pragma once
// The PDF's page layout, drawn on any Canvas (tests record the drawing). Internal.
#include <string>

#include "core/export/export.h"
#include "core/export/pdf_canvas.h"

namespace velnor::pdf {

void drawStory(Canvas& canvas, const StoryContent& content, const ExportSettings& settings,
               const std::string& authorName);

}  // namespace velnor::pdf
