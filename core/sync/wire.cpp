/*
 * Turns requests, replies, row changes and checkpoints into their wire text and reads them back. A
 * change goes out through `appendChange`, straight into a growing string, and comes in through
 * `changeFromJson`, out of a parsed tree. The readers meet bad input in two ways: a change without
 * its identifying texts throws, while a bad envelope or checkpoint falls back to a default. No
 * state is kept between calls.
 */
#include "core/sync/wire.h"

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/json_text.h"
#include "core/store/synced_schema.h"

namespace velnor::sync {
namespace {

// An empty string passes; only a missing key or a value of another type throws.
std::string textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw Error::format(std::string("The service's reply has no text ") + key);
  return it->get<std::string>();
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The prefix of every checkpoint the service gives an account; the version comes first so a
// later form can be told apart.
std::string checkpointPrefix(const std::string& accountId) {
  // The closing dot keeps one account id from matching a longer one: "c1.ab." does not begin
  // "c1.abc.7".
  return "c1." + accountId + ".";
}

}  // namespace

std::string percentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because a negative `char` shifted right would index outside `kHex`. The two bytes of
  // "é", C3 and A9, become "%C3%A9".
  for (unsigned char ch : text) {
    bool keep = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                isDigit(static_cast<char>(ch)) ||
                std::string_view("-_.!~*'()").find(static_cast<char>(ch)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

std::string successReply(const Json& data) {
  return Json{{"success", true}, {"data", data}}.dump();
}

std::string failureReply(const std::string& message) {
  return Json{{"success", false}, {"error", {{"message", message}}}}.dump();
}

std::string failureReply(const std::string& message, const Json& detail) {
  Json error = detail.is_object() ? detail : Json::object();
  // Set after the copy, so a "message" inside `detail` is overwritten.
  error["message"] = message;
  return Json{{"success", false}, {"error", std::move(error)}}.dump();
}

Envelope readEnvelope(Json&& body) {
  Envelope e;
  // The object test comes first because `value` throws on other types. The text "true" or the
  // number 1 does not count as success.
  if (body.is_object() && body.value("success", Json(false)) == Json(true)) {
    e.success = true;
    auto data = body.find("data");
    e.data = data == body.end() ? Json(nullptr) : std::move(*data);
    return e;
  }
  e.message = "Request failed";
  if (!body.is_object()) return e;
  auto err = body.find("error");
  if (err == body.end() || !err->is_object()) return e;
  // Kept even when the message below is missing or empty, so the caller can still read the other
  // keys.
  e.error = *err;
  auto m = err->find("message");
  if (m != err->end() && m->is_string() && !m->get<std::string>().empty())
    e.message = m->get<std::string>();
  return e;
}

bool isOperation(std::string_view operation) {
  return operation == "insert" || operation == "update" || operation == "delete";
}

const char* pushedOperation(bool deleted, bool acknowledged) {
  // Deletion wins: a row deleted before it was ever acknowledged still travels as "delete".
  return deleted ? "delete" : acknowledged ? "update" : "insert";
}

bool isSyncedTable(std::string_view table) {
  return findSyncedTable(table) != nullptr;
}

void appendChange(std::string& out, std::string_view table, std::string_view operation,
                  std::string_view id, std::string_view dataJson, std::string_view updatedAt) {
  out += "{\"table\":";
  appendJsonString(out, table);
  out += ",\"operation\":";
  appendJsonString(out, operation);
  out += ",\"id\":";
  appendJsonString(out, id);
  out += ",\"data\":";
  // Neither escaped nor checked, so it must be one complete JSON value; empty text would break the
  // whole body.
  out += dataJson;
  out += ",\"updated_at\":";
  appendJsonString(out, updatedAt);
  out += '}';
}

Json dataOf(const SyncChange& c) {
  return c.dataText.empty() ? c.data : parseJson(c.dataText, "A row's data");
}

SyncChange changeFromJson(Json&& j) {
  if (!j.is_object()) throw Error::format("A pulled change is not an object");
  SyncChange c;
  c.table = textOf(j, "table");
  c.operation = textOf(j, "operation");
  c.id = textOf(j, "id");
  if (auto data = j.find("data"); data != j.end() && data->is_object())
    c.data = std::move(*data);
  else
    c.data = Json::object();
  auto at = j.find("updated_at");
  c.updatedAt = at != j.end() && at->is_string() ? at->get<std::string>() : "";
  return c;
}

std::string usableCheckpoint(const std::string& checkpoint) {
  if (checkpoint.empty() || checkpoint.size() > kMaxCheckpointLength) return kEpochCheckpoint;
  for (char c : checkpoint) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '.' ||
                 c == '_' || c == ':' || c == '-';
    if (!plain) return kEpochCheckpoint;
  }
  return checkpoint;
}

std::string serviceCheckpoint(const std::string& accountId, int64_t sequence) {
  return checkpointPrefix(accountId) + std::to_string(sequence);
}

int64_t readServiceCheckpoint(const std::string& checkpoint, const std::string& accountId) {
  std::string prefix = checkpointPrefix(accountId);
  if (checkpoint.rfind(prefix, 0) != 0) return 0;
  std::string digits = checkpoint.substr(prefix.size());
  // Eighteen digits always fit in `int64_t`, whose maximum has nineteen, so `stoll` cannot
  // overflow. For account "ab", "c1.ab.42" gives 42, while "c1.ab.-1" and "c1.ab." give 0.
  if (digits.empty() || digits.size() > 18) return 0;
  for (char c : digits)
    if (!isDigit(c)) return 0;
  return std::stoll(digits);
}

}  // namespace velnor::sync
