/*
 * Talks to the sync service over HTTP: it pushes changed rows, pulls the service's changes,
 * settles conflicts and makes the account calls. The client's calls all end in `send`, which adds
 * the access token, renews it at most once after a 401 and opens the reply's envelope, so callers
 * get its data or an exception. `pushEnds` cuts a long list of changes by size, and `pushPart`
 * sends one such span. Token renewal stays outside the client: `postRefresh` and `renewedTokens`
 * are free functions that bypass `send`, so a 401 to a refresh cannot start another refresh.
 */
#include "core/sync/sync_client.h"

#include <cctype>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/json_text.h"

namespace velnor::sync {
namespace {

std::string transportMessage(const net::HttpResult& result) {
  return result.message.empty() ? "The sync service could not be reached" : result.message;
}

Json parseBody(const std::string& body) {
  return parseJson(body, "The service's reply");
}

// A missing member and one of another type give the same error; an empty text passes.
std::string textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw Error::format(std::string("The service's reply has no text ") + key);
  return it->get<std::string>();
}

AuthResult authFrom(const Json& data) {
  if (!data.is_object()) throw Error::format("The service's reply has no account");
  AuthResult r;
  // A missing user becomes null, which the object check below refuses along with other types.
  r.user = data.value("user", Json(nullptr));
  if (!r.user.is_object()) throw Error::format("The service's reply has no user");
  r.accessToken = textOf(data, "access_token");
  r.refreshToken = textOf(data, "refresh_token");
  return r;
}

}  // namespace

Json toJson(const SyncConflict& c) {
  return Json{{"table", c.table},
              {"id", c.id},
              {"localVersion", c.localVersion},
              {"serverVersion", c.serverVersion}};
}

// Header names are compared exactly against lower-cased constants, so a header is found only if
// the transport hands over its names in lower case. A null `minimum` makes this a no-op.
void noteMinimum(AnnouncedMinimum* minimum, const net::HttpResponse& reply) {
  if (!minimum) return;
  std::string value;
  std::string name = kMinClientVersionHeader;
  // The cast to unsigned char matters: `tolower` is undefined for negative values, which a plain
  // char may hold.
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string tablesName = kSyncedTablesHeader;
  for (auto& c : tablesName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::optional<std::string> tables;
  for (const auto& [key, v] : reply.headers) {
    if (key == name) value = v;
    if (key == tablesName) tables = v;
  }
  // Both notes are made even when the headers are absent: the version is then empty text, while
  // the tables are nullopt, which keeps a missing header distinct from an empty one.
  minimum->note(value);
  minimum->noteTables(std::move(tables));
}

// Trailing slashes are cut from the base URL because `send` joins it to a path with nothing in
// between. Either callback may be empty: without a token source requests go out unauthenticated,
// without a refresher a 401 is not retried.
SyncClient::SyncClient(std::shared_ptr<net::HttpTransport> transport, std::string baseUrl,
                       TokenSource accessToken, Refresher refreshAuth,
                       std::shared_ptr<AnnouncedMinimum> minimum)
    : transport_(std::move(transport)),
      baseUrl_(std::move(baseUrl)),
      accessToken_(std::move(accessToken)),
      refreshAuth_(std::move(refreshAuth)),
      minimum_(std::move(minimum)) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

Json SyncClient::request(const std::string& method, const std::string& path,
                         const std::optional<Json>& body) {
  std::optional<std::string> text;
  // Invalid UTF-8 is replaced instead of making `dump` throw, so one bad byte in a text does not
  // block the request.
  if (body) text = body->dump(-1, ' ', false, Json::error_handler_t::replace);
  return send(method, path, std::move(text));
}

// Returns the envelope's data. A transport failure throws a network error, and a refused envelope
// a permission error with the service's message. When `refusal` is given, a refusal with
// `kCloudChangedStatus` is moved into it and null is returned, so that caller must look at
// `refusal` before trusting the result.
Json SyncClient::send(const std::string& method, const std::string& path,
                      std::optional<std::string> body, Envelope* refusal, std::uint64_t maxReply,
                      const char* tooLarge) {
  net::HttpRequest req;
  req.method = method;
  req.url = baseUrl_ + path;
  if (body) {
    req.headers.emplace_back("Content-Type", "application/json");
    req.body = std::move(body);
  }
  req.maxResponseBytes = maxReply;
  // Marks where the fixed headers end. Each attempt cuts back to here; otherwise the retry would
  // carry two Authorization headers.
  const size_t baseHeaders = req.headers.size();

  for (bool retried = false;; retried = true) {
    // The token as it is now: a retry after a refresh carries the renewed one.
    req.headers.resize(baseHeaders);
    std::optional<std::string> token = accessToken_ ? accessToken_() : std::nullopt;
    if (token && !token->empty()) req.headers.emplace_back("Authorization", "Bearer " + *token);

    net::HttpResult result = transport_->send(req);
    // Without a `tooLarge` text, an oversized reply falls through to the network error below.
    if (!result.ok() && result.failure == net::HttpFailure::TooLarge && tooLarge)
      throw Error::format(tooLarge);
    if (!result.ok()) throw Error::network(transportMessage(result));
    const net::HttpResponse& res = *result.response;
    // Noted before the reply is judged, so a 401 or a refusal still delivers its announcement.
    noteMinimum(minimum_.get(), res);

    // If no new token comes back, or this is already the retry, the 401 is read below like any
    // other reply.
    if (res.status == 401 && !retried && refreshAuth_) {
      std::optional<std::string> renewed = refreshAuth_();
      if (renewed && !renewed->empty()) continue;
    }

    Envelope envelope = readEnvelope(parseBody(res.body));
    if (!envelope.success && refusal && res.status == kCloudChangedStatus) {
      *refusal = std::move(envelope);
      return nullptr;
    }
    if (!envelope.success) throw Error::permission(envelope.message);
    return std::move(envelope.data);
  }
}

// An estimate used for splitting, not the exact size sent. A change without `dataText` is
// serialised here just to be measured.
std::size_t pushedBytes(const SyncChange& c) {
  return 160 + c.table.size() + c.id.size() + c.updatedAt.size() +
         (c.dataText.empty() ? c.data.dump().size() : c.dataText.size());
}

// Gives the exclusive end index of each part. With estimates of 400, 500 and 300 and a limit of
// 1000, the third would make 1200, so the ends are 2 and 3. An empty list has no ends.
std::vector<std::size_t> pushEnds(std::span<const SyncChange> changes, std::size_t maxBytes) {
  std::vector<std::size_t> ends;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    std::size_t n = pushedBytes(changes[i]);
    // `bytes > 0` prevents an empty part: a change larger than the limit goes out in a part of its
    // own.
    if (bytes > 0 && bytes + n > maxBytes) {
      ends.push_back(i);
      bytes = 0;
    }
    bytes += n;
  }
  if (!changes.empty()) ends.push_back(changes.size());
  return ends;
}

PushResult SyncClient::pushPart(const std::string& deviceId, std::span<const SyncChange> changes,
                                const std::string& clientVersion) {
  // Written straight to text: a push of thousands of rows is not copied into a JSON tree first.
  size_t room = 64;
  // Only a reservation to avoid regrowth; 1024 stands in for rows whose text is not written yet.
  for (const SyncChange& c : changes)
    room += 160 + c.table.size() + c.id.size() + (c.dataText.empty() ? 1024 : c.dataText.size());
  std::string body;
  body.reserve(room);
  body += "{\"device_id\":";
  appendJsonString(body, deviceId);
  body += ",\"client_version\":";
  appendJsonString(body, clientVersion);
  body += ",\"changes\":[";
  std::string scratch;
  for (size_t i = 0; i < changes.size(); ++i) {
    const SyncChange& c = changes[i];
    if (i) body += ',';
    if (c.dataText.empty()) {
      scratch.clear();
      appendJson(scratch, c.data);
    }
    // `dataText` goes into the body unparsed, so it must already be valid JSON.
    appendChange(body, c.table, c.operation, c.id, c.dataText.empty() ? scratch : c.dataText,
                 c.updatedAt);
  }
  body += "]}";
  Json data = send("POST", path::kPush, std::move(body));
  if (!data.is_object() || !data.contains("conflicts") || !data["conflicts"].is_array())
    throw Error::format("The push reply has no conflict list");
  PushResult r;
  for (const auto& id : data["conflicts"])
    if (id.is_string()) r.conflicts.push_back(id.get<std::string>());
  // Unlike the conflict list, `failed` is optional, and its entries are passed on as they came.
  if (auto f = data.find("failed"); f != data.end() && f->is_array()) r.failed = *f;
  return r;
}

// Follows the pages until the service has no more, using each page's checkpoint as the next
// `since`. Nothing is returned until the last page, so an error on a later page discards the
// earlier ones as well.
PullResult SyncClient::pull(const std::string& deviceId, const std::string& checkpoint) {
  PullResult r;
  r.checkpoint = checkpoint;
  for (;;) {
    Json data = send("GET",
                     std::string(path::kPull) + "?device_id=" + percentEncode(deviceId) +
                         "&since=" + percentEncode(r.checkpoint),
                     std::nullopt, nullptr, kMaxPullReplyBytes,
                     "The sync service sent a pull reply larger than 512 MiB; it was refused");
    if (!data.is_object()) throw Error::format("The pull reply has no changes");
    std::string next = usableCheckpoint(textOf(data, "checkpoint"));
    auto changes = data.find("changes");
    if (changes == data.end() || !changes->is_array())
      throw Error::format("The pull reply has no changes");
    r.changes.reserve(r.changes.size() + changes->size());
    for (auto& c : *changes) r.changes.push_back(changeFromJson(std::move(c)));
    auto more = data.find("more");
    // An empty page, or one that does not move the checkpoint on, would only come again: the
    // next cycle goes on from there.
    bool again = more != data.end() && *more == true && !changes->empty() && next != r.checkpoint;
    // Replaced only after `again` is worked out, which compares `next` with the old checkpoint.
    r.checkpoint = std::move(next);
    if (!again) return r;
  }
}

// Returns the rows the service names as changed since the user chose, for the caller to settle
// anew. Other refusals throw.
std::vector<SyncChange> SyncClient::resolve(const std::string& deviceId,
                                            const std::vector<ConflictResolution>& resolutions,
                                            const std::string& clientVersion) {
  Json list = Json::array();
  for (const auto& r : resolutions) {
    // The cloud row as the dialog showed it: the service's version of it.
    std::string cloud;
    // `server_updated_at` wins; `updated_at` is tried only while `cloud` is still empty. With
    // neither, an empty version is sent.
    if (r.serverData.is_object())
      for (const char* key : {"server_updated_at", "updated_at"})
        if (auto v = r.serverData.find(key);
            cloud.empty() && v != r.serverData.end() && v->is_string())
          cloud = v->get<std::string>();
    Json item{{"id", r.id}, {"table", r.table}, {"winner", r.winner}, {"cloud_version", cloud}};
    // Only a local winner needs its data sent; the service already has its own row.
    if (r.winner == "local") item["data"] = r.localData;
    list.push_back(std::move(item));
  }
  Json body{{"device_id", deviceId}, {"client_version", clientVersion}, {"resolutions", list}};
  Envelope refusal;
  send("POST", path::kResolve, body.dump(-1, ' ', false, Json::error_handler_t::replace), &refusal);
  std::vector<SyncChange> changed;
  // `value` throws on anything but an object, hence the check first. Another code leaves `changed`
  // empty and ends in the error below.
  if (refusal.error.is_object() && refusal.error.value("code", "") == kCloudChangedCode)
    if (auto list = refusal.error.find("changed"); list != refusal.error.end() && list->is_array())
      for (auto& c : *list) changed.push_back(changeFromJson(std::move(c)));
  if (refusal.error.is_object() && changed.empty())
    throw Error::permission(refusal.message);  // a 409 that names no row is no answer to act on
  return changed;
}

AuthResult SyncClient::login(const std::string& email, const std::string& password) {
  return authFrom(request("POST", path::kLogin, Json{{"email", email}, {"password", password}}));
}

void SyncClient::registerAccount(const std::string& email, const std::string& password,
                                 const std::string& displayName) {
  Json body{{"email", email}, {"password", password}};
  if (!displayName.empty()) body["display_name"] = displayName;
  // Sent as true unconditionally, so the caller must have the user's agreement to `kTermsVersion`
  // before calling.
  body["terms_accepted"] = true;
  body["terms_version"] = kTermsVersion;
  request("POST", path::kRegister, body);
}

Json SyncClient::getMe() {
  return request("GET", path::kMe);
}

AuthResult SyncClient::verifyEmailCode(const std::string& code) {
  return authFrom(request("POST", path::kVerifyCode, Json{{"code", code}}));
}

void SyncClient::resendVerification() {
  request("POST", path::kResendVerification);
}

void SyncClient::forgotPassword(const std::string& email) {
  request("POST", path::kForgotPassword, Json{{"email", email}});
}

AuthResult SyncClient::resetPassword(const std::string& email, const std::string& code,
                                     const std::string& password) {
  return authFrom(request("POST", path::kResetPassword,
                          Json{{"email", email}, {"code", code}, {"password", password}}));
}

void SyncClient::changePassword(const std::string& current, const std::string& next) {
  request("POST", path::kChangePassword,
          Json{{"current_password", current}, {"new_password", next}});
}

void SyncClient::logoutEverywhere() {
  request("POST", path::kLogoutEverywhere);
}

void SyncClient::deleteAccount(const std::string& email) {
  request("POST", path::kDeleteAccount, Json{{"email", email}});
}

// Sends the refresh token without an Authorization header and without a retry. The status is
// returned unjudged, for `renewedTokens` to decide; only a transport failure or an unreadable body
// throws.
RefreshReply postRefresh(net::HttpTransport& transport, const std::string& baseUrl,
                         const std::string& refreshToken, AnnouncedMinimum* minimum) {
  net::HttpRequest req;
  req.method = "POST";
  // The URL arrives here without the constructor's trimming, so it is repeated.
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  req.url = base + path::kRefresh;
  req.headers.emplace_back("Content-Type", "application/json");
  req.body = Json{{"refresh_token", refreshToken}}.dump();
  net::HttpResult result = transport.send(req);
  if (!result.ok()) throw Error::network(transportMessage(result));
  noteMinimum(minimum, *result.response);
  return {result.response->status, parseBody(result.response->body)};
}

// Gives both tokens or nothing: a status outside 200-299, a refused envelope or one token missing
// all yield nullopt instead of an exception.
std::optional<RenewedTokens> renewedTokens(const RefreshReply& reply) {
  if (reply.status < 200 || reply.status >= 300) return std::nullopt;
  // `reply` is const, so the envelope is opened on a copy of the body.
  Envelope envelope = readEnvelope(Json(reply.body));
  if (!envelope.success || !envelope.data.is_object()) return std::nullopt;
  Json access = envelope.data.value("access_token", Json());
  Json refresh = envelope.data.value("refresh_token", Json());
  if (!access.is_string() || !refresh.is_string()) return std::nullopt;
  return RenewedTokens{access.get<std::string>(), refresh.get<std::string>()};
}

}  // namespace velnor::sync
