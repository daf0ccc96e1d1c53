#pragma once
// Internal to the OpenDocument export: the XML declaration, the namespaces every part declares,
// and story text as ODF text content.
#include <string>
#include <string_view>

namespace velnor::odt {

inline constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
inline constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

// Text escaped for XML, with the spaces ODF would collapse written as <text:s/> (a space at the
// start or after another space), tabs as <text:tab/>, and control characters left out.
// `afterSpace` carries whether the text before ended in a space (true at a paragraph's start).
std::string xmlText(std::string_view text, bool& afterSpace);
inline std::string xmlText(std::string_view text) {
  bool start = true;
  return xmlText(text, start);
}

}  // namespace velnor::odt
