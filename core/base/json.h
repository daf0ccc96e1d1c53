#pragma once
// Key order matters in field maps, stored preferences and backup files, so the whole program
// speaks ordered JSON.
#include <nlohmann/json.hpp>

namespace velnor {
using Json = nlohmann::ordered_json;
}  // namespace velnor
