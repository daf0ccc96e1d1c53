#pragma once
// Whole numbers that arrive as JSON (from the page or from an archive), checked before any
// conversion: a value outside the 64-bit range must be refused, never wrapped or truncated.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace velnor {

// The most words one scene may claim. Far above any real scene, and low enough that the sum of
// a chapter's scenes can never overflow.
constexpr int64_t kMaxWordCount = 1'000'000'000;

// A JSON integer, or a JSON float without a fraction (the page's 3.0), within int64_t; nothing
// for anything else (2^64 − 1, 1e300, 2.5, NaN, text).
template <class J>
std::optional<int64_t> wholeNumber(const J& v) {
  if (v.is_number_unsigned()) {
    auto u = v.template get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.template get<int64_t>();
  if (v.is_number_float()) {
    double d = v.template get<double>();
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0 ||
        d != std::trunc(d))
      return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace velnor
