/*
 * Encrypts a row's data text and builds or checks the JSON that carries it. Outwards, sealData
 * writes the plain bookkeeping fields and appendSealed adds the encrypted text as Base64. Inwards,
 * openData passes the sealed field to open(), parses the result and compares the plain fields with
 * those inside. Both directions rebuild the additional data from a RowAddress, so opening needs
 * the same table, id and version that sealing was given.
 */
#include "core/sync/row_seal.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>

#include "core/base/error.h"
#include "core/base/json_text.h"
#include "core/sync/data_key.h"

namespace velnor::sync {
namespace {

constexpr std::string_view kVersionPrefix = "1.";
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Of those, what the service itself sets on every row it stores.
constexpr const char* kServiceFields[] = {"server_updated_at", "sync_status"};

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Each part with its length before it, so no two addresses give the same bytes.
std::string additionalData(const RowAddress& at) {
  // Table "ab" with id "c" gives 0 0 0 2 a b 0 0 0 1 c, while "a" with "bc" gives 0 0 0 1 a 0 0 0
  // 2 b c. The lengths are written high byte first by shifting, so every machine produces the same
  // bytes.
  std::string ad = "velnor row 1";
  for (std::string_view part : {at.table, at.id, at.version}) {
    uint32_t n = static_cast<uint32_t>(part.size());
    for (int shift = 24; shift >= 0; shift -= 8) ad += char((n >> shift) & 0xff);
    ad += part;
  }
  return ad;
}

// Base64 by table: libsodium's is written for secrets (constant time) and took most of the time
// of sealing and opening a cycle's rows; a ciphertext is no secret.
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string& out, const unsigned char* in, size_t n) {
  size_t at = out.size();
  // Every 3 bytes started take 4 characters: 4 bytes need (4 + 2) / 3 * 4 = 8. The write pointer
  // is taken after the resize, which may move the text.
  out.resize(at + (n + 2) / 3 * 4);
  char* o = out.data() + at;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    *o++ = kDigits[v >> 18];
    *o++ = kDigits[(v >> 12) & 63];
    *o++ = kDigits[(v >> 6) & 63];
    *o++ = kDigits[v & 63];
  }
  // One byte left over gives two digits and "==", two give three digits and "=". The single byte
  // "M" (0x4D) becomes 19 and 16, so "TQ==".
  if (i < n) {
    uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
    *o++ = kDigits[v >> 18];
    *o++ = kDigits[(v >> 12) & 63];
    *o++ = i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
}

// The bytes, or nothing when `text` is not padded Base64.
std::optional<std::string> fromBase64(std::string_view text) {
  // Built once, on first use. -1 marks characters that are no digit, '=' among them, which the
  // loop then judges by its position.
  static const auto values = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kDigits[i])] = int8_t(i);
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  // The length is a multiple of 4 here, so text that is not empty has a second-last character to
  // look at. Eight characters with one '=' decode to 8 / 4 * 3 - 1 = 5 bytes.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out(text.size() / 4 * 3 - pad, '\0');
  size_t o = 0;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    uint32_t v = 0;
    for (size_t j = 0; j < 4; ++j) {
      char c = text[i + j];
      int d = values[static_cast<unsigned char>(c)];
      if (d < 0) {
        // Padding counts only in the last group and only in its final `pad` places: "A=B=" has pad
        // 1, so the '=' in second place is refused.
        if (!(last && c == '=' && j >= 4 - pad)) return std::nullopt;
        d = 0;
      }
      v = v << 6 | uint32_t(d);
    }
    for (int shift = 16, k = 0; k < 3 && o < out.size(); shift -= 8, ++k)
      out[o++] = char((v >> shift) & 0xff);
  }
  return out;
}

std::string named(const RowAddress& at) {
  return "The " + std::string(at.table) + " row " + std::string(at.id);
}

}  // namespace

RowSealer::RowSealer(std::string dataKey) : key_(std::move(dataKey)) {
  // The cipher reads 32 bytes from a bare pointer, so the length is settled once here and seal and
  // open need not check it.
  if (key_.size() != kDataKeyBytes) throw Error::invalidArgument("A data key must be 32 bytes");
  if (sodium_init() < 0) throw Error::io("libsodium could not start");
}

RowSealer::~RowSealer() {
  sodium_memzero(key_.data(), key_.size());
}

std::string RowSealer::seal(const RowAddress& at, std::string_view plain) const {
  std::string out;
  appendSealed(out, at, plain);
  return out;
}

void RowSealer::appendSealed(std::string& out, const RowAddress& at, std::string_view plain) const {
  std::string ad = additionalData(at);
  // One buffer holds nonce, ciphertext and tag in that order, so it can be encoded in one pass.
  // 100 bytes of text make 24 + 100 + 16 = 140, or 188 characters of Base64 after the "1.".
  std::string box(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(nonce, kNonceBytes);
  unsigned long long len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &len, bytes(plain), plain.size(),
                                             bytes(ad), ad.size(), nullptr, nonce, bytes(key_));
  // Base64 straight into the caller's text: a push holds thousands of these.
  out += kVersionPrefix;
  appendBase64(out, nonce, box.size());
}

std::string RowSealer::open(const RowAddress& at, std::string_view sealed) const {
  if (sealed.substr(0, kVersionPrefix.size()) != kVersionPrefix)
    throw Error::format(named(at) + " is not sealed in a form this version reads");
  auto decoded = fromBase64(sealed.substr(kVersionPrefix.size()));
  if (!decoded) throw Error::format(named(at) + " has a damaged seal");
  const std::string& box = *decoded;
  // This has to come before the subtraction below, which is unsigned and would wrap to a huge
  // size. A box of exactly 40 bytes passes: it is an empty text.
  if (box.size() < kNonceBytes + kTagBytes) throw Error::format(named(at) + " is cut short");
  std::string ad = additionalData(at);
  std::string plain(box.size() - kNonceBytes - kTagBytes, '\0');
  unsigned long long len = 0;
  const auto* nonce = bytes(box);
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr, nonce + kNonceBytes,
          box.size() - kNonceBytes, bytes(ad), ad.size(), nonce, bytes(key_)) != 0)
    throw Error::permission(named(at) +
                            " does not open with this library's key: it was altered, moved to "
                            "another row or version, or sealed with another key");
  return plain;
}

std::string RowSealer::sealData(const RowAddress& at, std::string_view dataText,
                                std::optional<std::string_view> serverUpdatedAt,
                                std::optional<std::string_view> deletedAt) const {
  std::string out;
  // An estimate to avoid regrowing: 4/3 for Base64, 64 to cover the 40 bytes of nonce and tag, 128
  // for field names and dates. Longer values still fit, as the string grows.
  out.reserve(128 + at.id.size() + at.version.size() + (dataText.size() + 64) * 4 / 3);
  auto text = [&](const char* key, std::optional<std::string_view> value) {
    // Empty output means the first field, which opens the object, so nothing may be written before
    // the first call.
    out += out.empty() ? '{' : ',';
    appendJsonString(out, key);
    out += ':';
    if (value)
      appendJsonString(out, *value);
    else
      out += "null";
  };
  text("id", at.id);
  text("updated_at", at.version);
  text("server_updated_at", serverUpdatedAt);
  text("deleted_at", deletedAt);
  // Base64 needs no escaping: written as it is, not scanned again.
  out += ",\"";
  out += kSealedField;
  out += "\":\"";
  appendSealed(out, at, dataText);
  out += "\"}";
  return out;
}

Json RowSealer::openData(const RowAddress& at, const Json& data) const {
  auto sealed = data.is_object() ? data.find(kSealedField) : data.end();
  if (!data.is_object() || sealed == data.end() || !sealed->is_string())
    throw Error::format(named(at) + " came from the service unsealed");
  // Parsing with exceptions off turns bad text into a value that is not an object, which the next
  // check refuses.
  Json row = Json::parse(open(at, sealed->get_ref<const std::string&>()), nullptr, false);
  if (!row.is_object()) throw Error::format(named(at) + " holds no data once opened");
  for (const char* name : {"id", "updated_at", "deleted_at"}) {
    // A field missing on either side reads as null, so an absent `deleted_at` equals an explicit
    // null.
    Json given = data.value(name, Json(nullptr));
    Json held = row.value(name, Json(nullptr));
    if (given != held)
      throw Error::permission(named(at) + " reached this device with another " + name +
                              " than it was sealed with");
  }
  // Copied after the comparison, replacing whatever the sealed text held under these names; a
  // field the service left out keeps its sealed value.
  for (const char* name : kServiceFields)
    if (auto it = data.find(name); it != data.end()) row[name] = *it;
  return row;
}

}  // namespace velnor::sync
