/*
 * Makes random row identifiers and formats the clock's current time.
 */
#include "core/store/ids.h"

#include <array>
#include <cstdint>

#include "core/base/clock.h"
#include "core/base/random.h"

namespace velnor {

std::string newId(RandomSource& random) {
  std::array<uint8_t, kIdLength> bytes{};
  random.fill(bytes.data(), bytes.size());
  std::string id(kIdLength, ' ');
  // 256 is a multiple of 64, so the mask favours no character.
  for (size_t i = 0; i < kIdLength; ++i) id[i] = kIdAlphabet[bytes[kIdLength - 1 - i] & 63];
  return id;
}

std::string nowIso(const Clock& clock) {
  return formatIso(clock.now());
}

}  // namespace velnor
