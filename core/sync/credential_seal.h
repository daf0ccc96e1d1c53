#pragma once
// Credentials at rest: the tokens are stored sealed (libsodium's secretbox, XSalsa20-Poly1305)
// with a 32-byte key that the host keeps in the operating system's secret store, or in a key
// file readable only by the user. A stored value that does not unseal is taken as written in
// the clear by an earlier version; the next write seals it.
// Thread-safe once built.
#include <optional>
#include <string>

namespace velnor::sync {

inline constexpr size_t kSealKeyBytes = 32;

class CredentialSealer {
 public:
  // `key` must hold kSealKeyBytes bytes; throws Error::invalidArgument otherwise.
  explicit CredentialSealer(std::string key);

  // The empty text stays empty (it means "no value").
  std::string seal(const std::string& plain) const;
  // The plain text, or nothing when `stored` is not a value sealed with this key.
  std::optional<std::string> unseal(const std::string& stored) const;
  // The plain text of a stored value: unsealed when sealed, else as stored.
  std::string open(const std::string& stored) const;

  static std::string newKey();

 private:
  std::string key_;
};

}  // namespace velnor::sync
