#pragma once
// What every fuzz target shares: the input as text, and a run that tolerates the errors the code
// reports on purpose (a crash, a sanitizer report or any other exception is a finding).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/base/error.h"

namespace velnor::fuzz {

inline std::string text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs `f`; a velnor::Error is the refusal the caller would show, not a fault.
template <typename F>
void refusalsAllowed(F&& f) {
  try {
    f();
  } catch (const Error&) {
  }
}

}  // namespace velnor::fuzz
