/*
 * Fills buffers from libsodium's generator through one shared source.
 */
#include "core/base/random.h"

#include <sodium.h>

#include <stdexcept>

namespace velnor {

void SecureRandom::fill(uint8_t* out, size_t n) {
  randombytes_buf(out, n);
}

SecureRandom& SecureRandom::instance() {
  static SecureRandom* source = [] {
    // A repeated sodium_init returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    return new SecureRandom();
  }();
  return *source;
}

}  // namespace velnor
