#pragma once
// Internal to the importer: XML of the word-processor packages read with pugixml, by local name
// (a package may bind its namespaces to any prefix).
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "core/base/error.h"

namespace velnor::import {

inline const char* localName(const char* qualified) {
  const char* colon = std::strchr(qualified, ':');
  return colon ? colon + 1 : qualified;
}

inline bool is(const pugi::xml_node& n, const char* local) {
  return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}

inline pugi::xml_node child(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (is(c, local)) return c;
  return {};
}

inline pugi::xml_attribute attr(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (std::strcmp(localName(a.name()), local) == 0) return a;
  return {};
}

// Parses a package's XML part; white-space-only text is kept (a run of one space is text).
// No document type is read, so no entity of the file's own is ever expanded.
inline void parseXml(pugi::xml_document& doc, const std::string& bytes, const char* what) {
  pugi::xml_parse_result r =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!r)
    throw Error::format(std::string("The document's ") + what +
                        " cannot be read: " + r.description() + ".");
}

}  // namespace velnor::import
