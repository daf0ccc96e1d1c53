#pragma once
// Scene text as EPUB content: the formatted reading of a scene mapped to XHTML elements;
// internal to the EPUB writer.
#include <string>
#include <vector>

#include "core/text/formatted_text.h"

namespace velnor::epub {

// The scene's blocks as XHTML: paragraphs as p, in-scene headings 1 to 3 as h2 to h4 (the
// chapter title is the h1), rules as hr, lists as ol (with start, and type when set) or ul
// holding li (a nested list inside its item), block quotes as blockquote, marks as strong, em,
// u and s, line breaks as br, alignment as an "align-…" class. Blank blocks are left out. Each
// top-level block starts a line; nothing ends the last one. Text is escaped; the result is
// well-formed whatever the blocks hold.
std::string sceneXhtml(const std::vector<TextBlock>& blocks);

}  // namespace velnor::epub
