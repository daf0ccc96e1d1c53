/*
 * Converts between raw bytes and padded Base64 through libsodium, sizing each buffer for the worst
 * case and then trimming it.
 */
#include "core/base/base64.h"

#include <sodium.h>

#include "core/base/error.h"

namespace velnor {

std::string base64Encode(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  // Line breaks and spaces are skipped. As no end pointer is passed, leftover characters count as
  // a failure instead of quietly ending the data.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), "\r\n ", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw Error::format("Invalid Base64 data");
  }
  out.resize(len);
  return out;
}

}  // namespace velnor
