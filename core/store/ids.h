#pragma once
// Row identifiers and timestamps. Every primary key is a `newId`, every stored timestamp a
// `nowIso` text (UTC, milliseconds, trailing Z), so text order is time order.
#include <string>

namespace velnor {

class Clock;
class RandomSource;

inline constexpr const char* kIdAlphabet =
    "useandom-26T198340PX75pxJACKVERYMINDBUSHWOLF_GQZbfghjklqvwyzrict";
inline constexpr size_t kIdLength = 21;

// 21 characters of the alphabet above from 21 secure random bytes, read from the last byte to
// the first, each byte giving the character at its low six bits.
std::string newId(RandomSource& random);
std::string nowIso(const Clock& clock);

}  // namespace velnor
