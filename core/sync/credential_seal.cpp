/*
 * Seals and opens short texts with one symmetric key. A sealed value is a prefix followed by the
 * base64 of nonce, authentication tag and ciphertext, so it carries everything but the key. seal
 * writes this layout, unseal checks and reverses it, and open falls back to the stored text when
 * unseal gives nothing.
 */
#include "core/sync/credential_seal.h"

#include <sodium.h>

#include "core/base/base64.h"
#include "core/base/error.h"

namespace velnor::sync {
namespace {
constexpr std::string_view kPrefix = "sealed1:";
}

CredentialSealer::CredentialSealer(std::string key) : key_(std::move(key)) {
  if (key_.size() != kSealKeyBytes) throw Error::invalidArgument("A sealing key must be 32 bytes");
  if (sodium_init() < 0) throw Error::io("libsodium could not start");
}

std::string CredentialSealer::seal(const std::string& plain) const {
  if (plain.empty()) return "";
  // With a 24-byte nonce and a 16-byte tag, a text of 10 bytes needs a box of 50.
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A fresh nonce for each call is essential: secretbox loses its secrecy when a nonce repeats
  // under one key.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key_.data()));
  return std::string(kPrefix) + base64Encode(box);
}

std::optional<std::string> CredentialSealer::unseal(const std::string& stored) const {
  if (stored.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string box;
  try {
    box = base64Decode(std::string_view(stored).substr(kPrefix.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Guards the unsigned subtractions below, which would wrap around for a shorter box.
  if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
  size_t cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
  // A nonzero result means the tag did not match: another key or altered data.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
                                 reinterpret_cast<const unsigned char*>(key_.data())) != 0)
    return std::nullopt;
  return plain;
}

std::string CredentialSealer::open(const std::string& stored) const {
  auto plain = unseal(stored);
  return plain ? *plain : stored;
}

std::string CredentialSealer::newKey() {
  // Needed here too, since a key may be made before any sealer exists. Repeated calls return 1,
  // hence the test for below zero.
  if (sodium_init() < 0) throw Error::io("libsodium could not start");
  std::string key(kSealKeyBytes, '\0');
  randombytes_buf(key.data(), key.size());
  return key;
}

}  // namespace velnor::sync
