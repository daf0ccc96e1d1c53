#pragma once
// The key that seals an account's rows for private sync, and the two wrappings the service keeps
// of it without being able to open either: one by a key derived from the writer's passphrase
// (Argon2id, a random salt beside it), one by a recovery key the writer is shown once. Either
// unwraps it; changing the passphrase re-wraps the same key, so no row needs sealing again.
// On this device the unwrapped key is kept sealed like the stored tokens (CredentialSealer).
//
// Pure functions over their arguments: any thread. A wrong passphrase or recovery key throws
// Error::permission; a recovery key with a typo, or a wrapping that is not one this program
// writes, throws Error::format. Every message is one the writer may read.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/sync/credential_seal.h"

namespace velnor::sync {

inline constexpr size_t kDataKeyBytes = 32;
inline constexpr size_t kRecoveryKeyBytes = 32;

// How hard the passphrase's key is to derive. The default is libsodium's "moderate" pair (about
// 256 MiB of memory); tests ask for less. A wrapping read from the service that asks for more
// than libsodium's "sensitive" pair (1 GiB) is refused, so a hostile copy cannot make this
// device spend gigabytes.
struct PassphraseCost {
  uint64_t opsLimit;
  size_t memLimit;
  static PassphraseCost moderate();
  static PassphraseCost interactive();
};

std::string newDataKey();
std::string newRecoveryKey();

// The recovery key as the writer copies it: Crockford base32 of the key and a 3-byte checksum,
// in 14 groups of four ("7KQ2-…"). Reading it ignores case, spaces and dashes, and takes O for
// 0 and I or L for 1; a typo fails the checksum (Error::format) rather than reading as a wrong key.
std::string printableRecoveryKey(std::string_view key);
std::string readRecoveryKey(std::string_view printable);

// The wrapped form, as JSON the service stores as it is:
// {"format": 1, "key_id", "passphrase": {"kdf", "ops", "mem", "salt", "nonce", "box"},
//  "recovery": {"nonce", "box"}}. `key_id` names the data key (a hash of it) so devices can tell
// a new key from a re-wrapped one; it reveals nothing of the key.
Json wrapDataKey(std::string_view dataKey, std::string_view passphrase,
                 std::string_view recoveryKey,
                 const PassphraseCost& cost = PassphraseCost::moderate());
std::string unwrapWithPassphrase(const Json& wrapped, std::string_view passphrase);
std::string unwrapWithRecoveryKey(const Json& wrapped, std::string_view recoveryKey);
// The same wrapping with its passphrase part replaced; the recovery part is kept as it is.
// Throws Error::permission when `dataKey` is not the key `wrapped` holds.
Json rewrapPassphrase(const Json& wrapped, std::string_view dataKey, std::string_view newPassphrase,
                      const PassphraseCost& cost = PassphraseCost::moderate());
std::string dataKeyId(std::string_view dataKey);

// The data key as this device stores it, and back. Unlike tokens, a stored value that is not
// sealed with this device's key is refused (Error::format), never taken as plain.
std::string storedDataKey(const CredentialSealer& sealer, std::string_view dataKey);
std::string dataKeyFromStore(const CredentialSealer& sealer, const std::string& stored);

}  // namespace velnor::sync
