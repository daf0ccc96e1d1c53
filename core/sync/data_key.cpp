/*
 * Wraps one data key into two separate boxes and opens either of them again. On the way in, the
 * wrapping key is derived from the passphrase, or is the recovery key itself, and box() encrypts
 * the data key under it with the key id in the label. On the way out, part() checks the format
 * before anything else is read, openBox() authenticates the box, and the id is computed afresh
 * from the opened key and compared with the one the JSON names. No state lives between calls, so
 * salt, cost and nonces all travel inside the JSON.
 */
#include "core/sync/data_key.h"

#include <sodium.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <optional>

#include "core/base/base64.h"
#include "core/base/error.h"

namespace velnor::sync {
namespace {

constexpr int kFormat = 1;
constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kCheckBytes = 3;
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
// (32 + 3) * 8 is 280 bits, which divides by 5 with nothing left over. Both the writer and the
// reader below rely on that: neither handles spare bits, so a new key or check size must keep the
// total a multiple of 5 bytes.
constexpr size_t kPrintableChars = (kRecoveryKeyBytes + kCheckBytes) * 8 / 5;  // 56

// sodium_init may be called again at no harm: it returns 1 when the library is already set up, and
// only a negative result is a failure.
void start() {
  if (sodium_init() < 0) throw Error::io("libsodium could not start");
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string randomBytes(size_t n) {
  start();
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

// A keyed BLAKE2b hash: callers pass a fixed label as the message and the secret as the key, so
// the key id and the recovery check come from different labels. Changing a label changes every id
// or check made with it.
std::string hash(std::string_view message, std::string_view key, size_t n) {
  std::string out(n, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), n, bytes(message),
                     message.size(), bytes(key), key.size());
  return out;
}

// The cipher calls take bare pointers and read a fixed number of bytes for a key, so a short
// string has to be stopped here, before it would be read past its end.
void requireSize(std::string_view key, size_t n, const char* what) {
  if (key.size() != n)
    throw Error::invalidArgument(std::string(what) + " must be " + std::to_string(n) + " bytes");
}

// The additional data binds each box to its part and to the key it claims to hold, so the
// service cannot swap the parts or the key id.
std::string boxLabel(std::string_view part, std::string_view keyId) {
  // Wrapping and unwrapping must build this text byte for byte alike; with any change to it, boxes
  // already written no longer open.
  return "velnor data key 1\n" + std::string(part) + "\n" + std::string(keyId);
}

// `wrappingKey` must be 32 bytes. A 32-byte data key gives a 48-byte box, the last 16 being the
// tag. Each call draws a new nonce, so wrapping the same key twice gives different text, and
// drawing it also starts libsodium before the encryption.
Json box(std::string_view wrappingKey, std::string_view dataKey, const std::string& label) {
  std::string nonce = randomBytes(kNonceBytes);
  std::string sealed(dataKey.size() + kTagBytes, '\0');
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      reinterpret_cast<unsigned char*>(sealed.data()), &len, bytes(dataKey), dataKey.size(),
      bytes(label), label.size(), nullptr, bytes(nonce), bytes(wrappingKey));
  return Json{{"nonce", base64Encode(nonce)}, {"box", base64Encode(sealed)}};
}

// Returns a reference into `wrapped`, which must outlive it. The callers run this first, since it
// also establishes that `wrapped` is an object of the known format.
const Json& part(const Json& wrapped, const char* name) {
  auto format = wrapped.is_object() ? wrapped.find("format") : wrapped.end();
  if (!wrapped.is_object() || format == wrapped.end() || *format != kFormat)
    throw Error::format(
        "The service's copy of the library's key is not in a form this version reads");
  auto it = wrapped.find(name);
  if (it == wrapped.end() || !it->is_object())
    throw Error::format(std::string("The service's copy of the library's key has no ") + name +
                        " part");
  return *it;
}

// The decoded value has exactly `size` bytes or this throws, which is what lets openBox and derive
// pass bare pointers on to libsodium.
std::string field(const Json& o, const char* name, size_t size) {
  auto it = o.find(name);
  std::string value;
  try {
    if (it != o.end() && it->is_string()) value = base64Decode(it->get<std::string>());
  } catch (const Error&) {
    // A failed decode ends up like a missing or non-string field: the empty value fails the size
    // check below, so all three give the same error.
    value.clear();
  }
  if (value.size() != size)
    throw Error::format(std::string("The service's copy of the library's key has a damaged ") +
                        name);
  return value;
}

// The id is only a claim at this point; the callers compare it with dataKeyId of a real key before
// they rely on it.
std::string keyIdOf(const Json& wrapped) {
  auto it = wrapped.find("key_id");
  if (it == wrapped.end() || !it->is_string())
    throw Error::format("The service's copy of the library's key names no key");
  return it->get<std::string>();
}

// The data key, or nothing when the box does not open with `wrappingKey`.
std::optional<std::string> openBox(const Json& p, std::string_view wrappingKey,
                                   const std::string& label) {
  std::string nonce = field(p, "nonce", kNonceBytes);
  std::string sealed = field(p, "box", kDataKeyBytes + kTagBytes);
  // field() has fixed the box at 48 bytes, so the decrypted text fills these 32 exactly.
  std::string key(kDataKeyBytes, '\0');
  unsigned long long len = 0;
  // A non-zero result means the tag did not match: wrong key, altered box or different label. That
  // is returned as nothing, so each caller can word its own refusal, while malformed fields have
  // already thrown.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(key.data()), &len, nullptr, bytes(sealed), sealed.size(),
          bytes(label), label.size(), bytes(nonce), bytes(wrappingKey)) != 0)
    return std::nullopt;
  return key;
}

// The same passphrase typed on two systems may reach here composed differently ("é" as one code
// point or as "e" and an accent): derived from its NFC form, both unlock.
std::string normalized(std::string_view passphrase) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it must not be deleted.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw Error::io("Unicode normalisation is not available");
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(passphrase.data(), static_cast<int32_t>(passphrase.size())));
  icu::UnicodeString composed = nfc->normalize(text, status);
  if (U_FAILURE(status)) throw Error::invalidArgument("The passphrase is not valid text");
  std::string out;
  composed.toUTF8String(out);
  return out;
}

// The same text, salt and cost give the same key, so the salt and cost must be those used when
// wrapping. `salt` must be kSaltBytes long, because crypto_pwhash takes no length for it.
std::string derive(std::string_view typed, std::string_view salt, const PassphraseCost& cost) {
  start();
  std::string passphrase = normalized(typed);
  std::string key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), key.size(), passphrase.data(),
                    passphrase.size(), bytes(salt), cost.opsLimit, cost.memLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // Wiped here as well, because the throw leaves before the wipe below is reached.
    sodium_memzero(passphrase.data(), passphrase.size());
    throw Error::io("There was not enough memory to check the passphrase");
  }
  sodium_memzero(passphrase.data(), passphrase.size());
  return key;
}

// Each call draws a new salt and nonce, so even an unchanged passphrase yields a different part.
Json passphrasePart(std::string_view dataKey, std::string_view passphrase,
                    const PassphraseCost& cost, const std::string& keyId) {
  if (passphrase.empty()) throw Error::invalidArgument("The passphrase is empty");
  std::string salt = randomBytes(kSaltBytes);
  std::string wrappingKey = derive(passphrase, salt, cost);
  Json p = box(wrappingKey, dataKey, boxLabel("passphrase", keyId));
  sodium_memzero(wrappingKey.data(), wrappingKey.size());
  // The cost is stored beside the salt because unwrapWithPassphrase reads it back instead of
  // assuming a default. Both numbers are unsigned, as that reader requires.
  return Json{{"kdf", "argon2id13"},        {"ops", cost.opsLimit}, {"mem", cost.memLimit},
              {"salt", base64Encode(salt)}, {"nonce", p["nonce"]},  {"box", p["box"]}};
}

}  // namespace

// This pair and the interactive one lie within the bounds unwrapWithPassphrase accepts; a pair
// outside them would make a wrapping that it refuses to open.
PassphraseCost PassphraseCost::moderate() {
  return {crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}
PassphraseCost PassphraseCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

std::string newDataKey() {
  return randomBytes(kDataKeyBytes);
}
std::string newRecoveryKey() {
  return randomBytes(kRecoveryKeyBytes);
}

std::string dataKeyId(std::string_view dataKey) {
  requireSize(dataKey, kDataKeyBytes, "A data key");
  std::string id = hash("velnor data key id", dataKey, 16);
  // 16 bytes become 32 hex digits, and sodium_bin2hex also writes a closing NUL: hence 33
  // characters here and the pop_back after it.
  std::string hex(id.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes(id), id.size());
  hex.pop_back();
  return hex;
}

std::string printableRecoveryKey(std::string_view key) {
  requireSize(key, kRecoveryKeyBytes, "A recovery key");
  std::string raw = std::string(key) + hash("velnor recovery check", key, kCheckBytes);
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  size_t chars = 0;
  for (unsigned char b : raw) {
    // Bits already written are never cleared: they drift off the top of the unsigned buffer, and
    // the mask by 31 hides them. At most 12 bits are pending, 4 left over plus 8 new.
    buffer = (buffer << 8) | b;
    bits += 8;
    // A first byte of 0xB7 (10110111) gives 10110 = 22, which is 'P', and leaves 111 to lead the
    // next character.
    while (bits >= 5) {
      // The dash goes before a new group, not after a full one, so 56 characters get 13 dashes and
      // none at the end.
      if (chars && chars % 4 == 0) out += '-';
      out += kAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
      ++chars;
    }
  }
  return out;
}

std::string readRecoveryKey(std::string_view printable) {
  std::string raw;
  uint32_t buffer = 0;
  int bits = 0;
  size_t chars = 0;
  for (char c : printable) {
    if (c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    char u = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (u == 'O') u = '0';
    if (u == 'I' || u == 'L') u = '1';
    size_t v = kAlphabet.find(u);
    if (v == std::string_view::npos)
      throw Error::format(std::string("A recovery key has no '") + c +
                          "': it holds only letters and digits");
    ++chars;
    buffer = (buffer << 5) | uint32_t(v);
    bits += 5;
    // One test is enough: at most 7 bits wait from before, and 5 more make 12, which holds a
    // single whole byte.
    if (bits >= 8) {
      raw += char((buffer >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  // This must come before the split: 56 characters give exactly 35 bytes, while substr would throw
  // its own exception on fewer than 32.
  if (chars != kPrintableChars)
    throw Error::format("A recovery key has " + std::to_string(kPrintableChars) +
                        " letters and digits; this one has " + std::to_string(chars));
  std::string key = raw.substr(0, kRecoveryKeyBytes);
  std::string check = raw.substr(kRecoveryKeyBytes);
  // The comparison reads kCheckBytes from both sides, which the character count has ensured for
  // `check`.
  if (sodium_memcmp(check.data(), hash("velnor recovery check", key, kCheckBytes).data(),
                    kCheckBytes) != 0)
    throw Error::format(
        "That recovery key has a typo: compare it with the one you printed or copied");
  return key;
}

Json wrapDataKey(std::string_view dataKey, std::string_view passphrase,
                 std::string_view recoveryKey, const PassphraseCost& cost) {
  requireSize(dataKey, kDataKeyBytes, "A data key");
  // The recovery key is taken here as its raw 32 bytes and used directly as the wrapping key;
  // unwrapWithRecoveryKey takes the printable text instead.
  requireSize(recoveryKey, kRecoveryKeyBytes, "A recovery key");
  std::string keyId = dataKeyId(dataKey);
  return Json{{"format", kFormat},
              {"key_id", keyId},
              {"passphrase", passphrasePart(dataKey, passphrase, cost, keyId)},
              {"recovery", box(recoveryKey, dataKey, boxLabel("recovery", keyId))}};
}

std::string unwrapWithPassphrase(const Json& wrapped, std::string_view passphrase) {
  const Json& p = part(wrapped, "passphrase");
  std::string keyId = keyIdOf(wrapped);
  auto kdf = p.find("kdf");
  if (kdf == p.end() || *kdf != "argon2id13")
    throw Error::format(
        "The service's copy of the library's key uses a derivation this version "
        "does not know");
  auto ops = p.find("ops");
  auto mem = p.find("mem");
  // Negative numbers, fractions and strings are refused here, before the conversion to unsigned
  // types could change their value.
  if (ops == p.end() || mem == p.end() || !ops->is_number_unsigned() || !mem->is_number_unsigned())
    throw Error::format("The service's copy of the library's key has no derivation cost");
  PassphraseCost cost{ops->get<uint64_t>(), mem->get<size_t>()};
  // The check must precede derive(). A cost below the minimum would make crypto_pwhash fail too,
  // and derive() would then report it as a lack of memory.
  if (cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN ||
      cost.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
      cost.memLimit < crypto_pwhash_MEMLIMIT_MIN ||
      cost.memLimit > crypto_pwhash_MEMLIMIT_SENSITIVE)
    throw Error::format(
        "The service's copy of the library's key asks for a derivation cost out of "
        "bounds");
  std::string salt = field(p, "salt", kSaltBytes);
  std::string wrappingKey = derive(passphrase, salt, cost);
  auto key = openBox(p, wrappingKey, boxLabel("passphrase", keyId));
  sodium_memzero(wrappingKey.data(), wrappingKey.size());
  // The box's label already binds the id the JSON names; recomputing it also proves that the id
  // belongs to the key that came out.
  if (!key || dataKeyId(*key) != keyId)
    throw Error::permission("That passphrase does not unlock this library");
  return *key;
}

std::string unwrapWithRecoveryKey(const Json& wrapped, std::string_view recoveryKey) {
  const Json& p = part(wrapped, "recovery");
  std::string keyId = keyIdOf(wrapped);
  // A mistyped key stops here with Error::format; a well-formed key of another library passes and
  // fails at the box with Error::permission.
  std::string raw = readRecoveryKey(recoveryKey);
  auto key = openBox(p, raw, boxLabel("recovery", keyId));
  sodium_memzero(raw.data(), raw.size());
  if (!key || dataKeyId(*key) != keyId)
    throw Error::permission("That recovery key does not unlock this library");
  return *key;
}

Json rewrapPassphrase(const Json& wrapped, std::string_view dataKey, std::string_view newPassphrase,
                      const PassphraseCost& cost) {
  // Called for its checks alone: the result would be of little use if it had no recovery part to
  // carry over. The recovery box itself is not opened.
  part(wrapped, "recovery");
  requireSize(dataKey, kDataKeyBytes, "A data key");
  std::string keyId = keyIdOf(wrapped);
  // Without this check the new passphrase part could hold one key and the kept recovery part
  // another, both under the same id.
  if (dataKeyId(dataKey) != keyId)
    throw Error::permission("This device's key is not the one the service's copy holds");
  // Starting from a full copy keeps the key id, the recovery part and any other field unchanged.
  Json next = wrapped;
  next["passphrase"] = passphrasePart(dataKey, newPassphrase, cost, keyId);
  return next;
}

std::string storedDataKey(const CredentialSealer& sealer, std::string_view dataKey) {
  requireSize(dataKey, kDataKeyBytes, "A data key");
  return sealer.seal(std::string(dataKey));
}

std::string dataKeyFromStore(const CredentialSealer& sealer, const std::string& stored) {
  auto key = sealer.unseal(stored);
  // The size is checked after unsealing too, so a sealed value of another length is never handed
  // on as a key.
  if (!key || key->size() != kDataKeyBytes)
    throw Error::format(
        "This device's copy of the library's key does not open: enter the "
        "passphrase again");
  return *key;
}

}  // namespace velnor::sync
