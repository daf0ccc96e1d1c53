#pragma once
// Cryptographically secure random bytes, behind an interface so tests can script them.
#include <cstddef>
#include <cstdint>

namespace velnor {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(uint8_t* out, size_t n) = 0;
};

// libsodium's generator; thread-safe.
class SecureRandom : public RandomSource {
 public:
  void fill(uint8_t* out, size_t n) override;
  static SecureRandom& instance();
};

}  // namespace velnor
