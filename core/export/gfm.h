#pragma once
// Internal to the Markdown export and import: cmark-gfm with GitHub's strike-through, the one
// extension Velnor's Markdown uses. Safe on any thread once `strikethroughExtension()` returned
// (the registration runs once, guarded).
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <memory>

// The node type the strike-through extension registers; exported by the extensions library
// though its header is not installed.
extern "C" cmark_node_type CMARK_NODE_STRIKETHROUGH;

namespace velnor::gfm {

inline cmark_syntax_extension* strikethroughExtension() {
  static cmark_syntax_extension* const extension = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return cmark_find_syntax_extension("strikethrough");
  }();
  return extension;
}

struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};
using NodePtr = std::unique_ptr<cmark_node, NodeDeleter>;

}  // namespace velnor::gfm
