#pragma once
// Hostile JSON for the tests of every reader of outside JSON.
#include <string>

namespace velnor::testing {

// An object member nested `depth` deep, followed by another member ("b": 2) at the top: the
// shape that exhausted the parser's stack.
inline std::string deepMember(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  for (int i = 0; i < depth - 1; ++i) s += "}";
  return s + ",\"b\":2}";
}

}  // namespace velnor::testing
