/*
 * Checks that a file was signed with the configured key and hands back the comment signed along
 * with it. Keys and signatures both pass through fileText, which settles the outer encoding, and
 * lines, which splits the result, before their fixed-size binary records are taken apart.
 * verifyMinisignFile tests layout, lengths, algorithm and key id before it reads the file, then
 * verifies the file's signature and last the one over the comment. The comment is returned only
 * when both hold, so a caller can base decisions on it.
 */
#include "core/update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "core/base/base64.h"
#include "core/base/error.h"

namespace velnor::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The closing space belongs to the prefix: what follows it is the exact text that the global
// signature covers.
constexpr std::string_view kTrusted = "trusted comment: ";

// Empty lines are dropped and a carriage return at the end is cut, so "a\r\n\nb\n" gives "a" and
// "b". Callers can then find the parts of a file by their position.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string decodeOr(std::string_view text, const char* what) {
  try {
    return base64Decode(text);
  } catch (const Error&) {
    throw Error::format(std::string("The ") + what + " is not valid Base64");
  }
}

// Minisign files are sometimes handed over as the Base64 of their text.
std::string fileText(std::string_view given, const char* what) {
  if (given.find(kUntrusted) != std::string_view::npos) return std::string(given);
  std::string trimmed;
  for (char c : given)
    if (c != '\n' && c != '\r' && c != ' ') trimmed += c;
  // A bare key line decodes to binary without the marker, so it is returned still encoded and
  // parseMinisignKey decodes it again. Wrapped text shows the marker once decoded and is returned
  // in that form.
  std::string decoded = decodeOr(trimmed, what);
  if (decoded.find(kUntrusted) != std::string::npos) return decoded;
  return trimmed;  // a bare Base64 line
}

// sodium_init returns 1 when the library is already running, so calling this before each
// verification is fine and only a negative result is a failure.
void ensureSodium() {
  if (sodium_init() < 0) throw Error::format("The signature library could not start");
}

}  // namespace

std::string keyIdText(const std::array<std::uint8_t, 8>& keyId) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes 34 12 followed by six zero bytes become "0000000000001234" here and "1234" after the cut
  // below; an id of zeros only gives "0".
  for (size_t i = keyId.size(); i-- > 0;) {  // minisign prints the id as a little-endian number
    out += hex[keyId[i] >> 4];
    out += hex[keyId[i] & 15];
  }
  // ...in hexadecimal without leading zeros, so the id reads as minisign itself shows it.
  size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

MinisignKey parseMinisignKey(std::string_view configured) {
  if (configured.empty()) throw Error::format("No update public key is configured");
  std::string text = fileText(configured, "update public key");
  auto all = lines(text);
  std::string keyLine;
  // The last line that is not an untrusted comment wins. With no such line the key stays empty and
  // is refused below.
  for (const auto& line : all)
    if (line.rfind(kUntrusted, 0) != 0) keyLine = line;
  std::string raw = decodeOr(keyLine, "update public key");
  // The record is 2 bytes of algorithm, 8 of key id and 32 of public key: 42 in all.
  if (raw.size() != 42 || raw.compare(0, 2, "Ed") != 0)
    throw Error::format("The update public key is not a minisign Ed25519 key");
  MinisignKey key;
  std::memcpy(key.keyId.data(), raw.data() + 2, 8);
  std::memcpy(key.publicKey.data(), raw.data() + 10, 32);
  return key;
}

std::string verifyMinisignFile(const std::filesystem::path& file, std::string_view signature,
                               const MinisignKey& key) {
  ensureSodium();
  auto all = lines(fileText(signature, "installer's signature"));
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature, in that order.
  if (all.size() != 4 || all[0].rfind(kUntrusted, 0) != 0 || all[2].rfind(kTrusted, 0) != 0)
    throw Error::format("The installer's signature is not a minisign signature");
  std::string sig = decodeOr(all[1], "installer's signature");
  std::string global = decodeOr(all[3], "installer's signature");
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74; the global signature is the
  // bare 64 bytes.
  if (sig.size() != 74 || global.size() != crypto_sign_BYTES)
    throw Error::format("The installer's signature has the wrong length");
  bool prehashed = sig.compare(0, 2, "ED") == 0;
  if (!prehashed && sig.compare(0, 2, "Ed") != 0)
    throw Error::format("The installer's signature uses an unknown algorithm");
  std::array<std::uint8_t, 8> keyId;
  std::memcpy(keyId.data(), sig.data() + 2, 8);
  // The id proves nothing by itself. Comparing it early gives a mismatch its own message instead
  // of a plain failure to verify.
  if (keyId != key.keyId)
    throw Error::permission("The installer was signed with another key (" + keyIdText(keyId) +
                            ", expected " + keyIdText(key.keyId) + ")");
  const auto* sigBytes = reinterpret_cast<const unsigned char*>(sig.data() + 10);
  // A legacy signature covers the bytes themselves, which must then all be in memory at once.
  std::error_code ec;
  // When the size cannot be read, file_size returns the largest possible value and sets ec.
  // Testing ec afterwards keeps a missing file from being called too large; opening it below
  // reports the failure.
  if (!prehashed && std::filesystem::file_size(file, ec) > kMaxLegacySignedBytes && !ec)
    throw Error::permission(
        "The installer is larger than 64 MiB and its signature is of the legacy kind, which "
        "Velnor verifies only for smaller files");

  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error::io("Could not read the downloaded installer");
  std::vector<unsigned char> message;
  if (prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buffer(1 << 16);
    // The last block is usually short: read then fails but gcount still counts its bytes. A file
    // of 100000 bytes is hashed as 65536 and 34464, and the next read, with a count of 0, ends the
    // loop.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
      crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buffer.data()),
                                static_cast<size_t>(in.gcount()));
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  } else {
    message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) throw Error::io("Could not read the downloaded installer");
  if (crypto_sign_verify_detached(sigBytes, message.data(), message.size(), key.publicKey.data()) !=
      0)
    throw Error::permission("The installer's signature does not verify");

  std::string trusted = all[2].substr(kTrusted.size());
  // The global signature covers the 64 raw signature bytes followed by the comment without its
  // prefix. This ties the comment to this one signature, so a comment taken from another file does
  // not pass.
  std::string signed_(sig.data() + 10, crypto_sign_BYTES);
  signed_ += trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_.data()),
                                  signed_.size(), key.publicKey.data()) != 0)
    throw Error::permission("The installer's trusted comment does not verify");
  return trusted;
}

}  // namespace velnor::update
