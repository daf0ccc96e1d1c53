#pragma once
// Minisign signatures (Ed25519 through libsodium): the public key of the updater settings and
// the signature files that come with installers. Both signature forms are read: the legacy one
// ("Ed", over the file's bytes) and the pre-hashed one ("ED", over the file's BLAKE2b-512).
// Thread-safe. Every failure throws Error::format (unreadable key or signature) or
// Error::permission (a signature that does not verify), with a reason meant for the log.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velnor::update {

struct MinisignKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> publicKey{};
};

// Accepts the Base64 of a public-key file (how the updater settings hold it), the text of such a
// file, or its one Base64 key line.
MinisignKey parseMinisignKey(std::string_view configured);

// The key id as minisign prints it (upper-case hex digits, no leading zeros).
std::string keyIdText(const std::array<std::uint8_t, 8>& keyId);

// A legacy ("Ed", not pre-hashed) signature covers the file's bytes whole, so verifying it holds
// the file in memory: files larger than this need the pre-hashed kind.
inline constexpr std::uint64_t kMaxLegacySignedBytes = 64ull << 20;

// Checks `signature` (the text of a .minisig file, or the Base64 of that text) for the bytes of
// `file`: the key id must be the key's, the file signature and the trusted comment's global
// signature must both verify. Returns the trusted comment.
std::string verifyMinisignFile(const std::filesystem::path& file, std::string_view signature,
                               const MinisignKey& key);

}  // namespace velnor::update
