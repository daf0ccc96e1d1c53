#pragma once
// A synchronised row sealed for private sync. The service sees only what it needs to order and
// pair versions: the table, id and operation of the change, and in the data `id`, `updated_at`,
// `server_updated_at` and `deleted_at`; the row's whole data text goes into one sealed field,
// "sealed" (XChaCha20-Poly1305, a random 24-byte nonce). The additional data is the table, id and
// version (`updated_at`), so the service cannot move a sealed row to another id or table, nor
// hand it out as another version.
//
// Thread-safe once built (it holds only the key). Every refusal throws velnor::Error: a sealed
// field that is cut short or not Base64 is Error::format; one that does not open (altered,
// moved, replayed as another version, or sealed with another key: the cipher cannot tell these
// apart) is Error::permission; both name the row.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace velnor::sync {

// The key of the field that holds the sealed data; no synchronised column has this name.
inline constexpr const char* kSealedField = "sealed";

// Where a row lives and which version it is: the additional data of its seal.
struct RowAddress {
  std::string_view table;
  std::string_view id;
  std::string_view version;  // the row's `updated_at`
};

class RowSealer {
 public:
  // `dataKey` must be kDataKeyBytes (32) bytes; throws Error::invalidArgument otherwise.
  explicit RowSealer(std::string dataKey);
  ~RowSealer();
  RowSealer(const RowSealer&) = delete;
  RowSealer& operator=(const RowSealer&) = delete;

  // The sealed field's text for `plain` at `at`: "1." and the Base64 of nonce and ciphertext.
  std::string seal(const RowAddress& at, std::string_view plain) const;
  // The exact text that was sealed.
  std::string open(const RowAddress& at, std::string_view sealed) const;

  // A row's data as it is pushed: `id`, `updated_at` (from `at`), `server_updated_at` and
  // `deleted_at` (null when not given), then the sealed field holding all of `dataText` (the
  // row's data as compact JSON text). The caller passes the bookkeeping it read with the row, so
  // the text need not be parsed; a value that differs from the text's own is refused on opening.
  std::string sealData(const RowAddress& at, std::string_view dataText,
                       std::optional<std::string_view> serverUpdatedAt,
                       std::optional<std::string_view> deletedAt) const;
  // The row's data from a pulled `data`: the sealed data, with `server_updated_at` and
  // `sync_status` as the service gave them (its bookkeeping, as for a plain row). Refused when
  // the service's `id`, `updated_at` or `deleted_at` differ from the sealed ones.
  Json openData(const RowAddress& at, const Json& data) const;

 private:
  void appendSealed(std::string& out, const RowAddress& at, std::string_view plain) const;

  std::string key_;
};

}  // namespace velnor::sync
