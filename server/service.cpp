#include "server/service.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_parse.h"
#include "core/base/json_text.h"
#include "core/base/random.h"
#include "core/store/ids.h"
#include "core/store/synced_schema.h"
#include "core/update/semver.h"

namespace velnor::server {
namespace {

// The header every reply carries when an oldest application version is set.
constexpr const char* kMinClientVersionHeader = "X-Velnor-Min-Client-Version";

const std::set<std::string> kTables(syncedTableNames().begin(), syncedTableNames().end());

// A refusal with the HTTP status and the message the application shows.
struct ApiError {
  int status;
  std::string message;
};

ApiError badRequest(const std::string& m) {
  return {400, m};
}

std::string hexHash(std::string_view text) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string urlSafe(const unsigned char* bytes, size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);
  return out;
}

std::string randomToken() {
  unsigned char b[32];
  randombytes_buf(b, sizeof b);
  return urlSafe(b, sizeof b);
}

// The pair that replaces a refresh token is derived from it, so a second use within the grace
// period can hand out the same pair again without the service keeping any token in the clear.
std::string derivedToken(const std::string& refreshToken, const char* purpose) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(purpose),
                     strlen(purpose), reinterpret_cast<const unsigned char*>(refreshToken.data()),
                     refreshToken.size());
  return urlSafe(out, sizeof out);
}

const Json* field(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

std::string requireText(const Json& o, const char* key, const std::string& where = "") {
  const Json* v = field(o, key);
  if (!v || !v->is_string()) throw badRequest(where + "'" + key + "' is required and must be text");
  return v->get<std::string>();
}

bool validEmail(const std::string& e) {
  if (e.size() < 3 || e.size() > 254) return false;
  auto at = e.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= e.size() ||
      e.find('@', at + 1) != std::string::npos)
    return false;
  for (unsigned char c : e)
    if (c <= 0x20 || c == 0x7f) return false;
  return e.find('.', at) != std::string::npos;
}

std::string normalEmail(std::string e) {
  for (auto& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

Json userJson(const Account& a) {
  return Json{{"id", a.id},
              {"email", a.email},
              {"display_name", a.displayName ? Json(*a.displayName) : Json(nullptr)},
              {"email_verified", a.emailVerified},
              {"created_at", a.createdAt}};
}

// Checkpoints name the account they belong to, so one issued for another account reads as
// "from the beginning".
std::string makeCheckpoint(const std::string& accountId, int64_t seq) {
  return "c1." + accountId + "." + std::to_string(seq);
}

int64_t readCheckpoint(const std::string& text, const std::string& accountId) {
  std::string prefix = "c1." + accountId + ".";
  if (text.rfind(prefix, 0) != 0) return 0;
  std::string digits = text.substr(prefix.size());
  if (digits.empty() || digits.size() > 18) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  return std::stoll(digits);
}

const char* kPageStyle =
    "<style>body{font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;"
    "padding:0 1rem;color:#222}h1{font-size:1.4rem}</style>";

std::string page(const std::string& title, const std::string& text) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title>" + kPageStyle + "</head><body><h1>" + title + "</h1><p>" + text +
         "</p></body></html>";
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

struct SyncServer::Impl {
  ServerEndpoint endpoint;
  Storage& storage;
  Mailer& mailer;
  const Clock& clock;
  ServiceOptions opt;
  LogFn log;
  std::unique_ptr<httplib::Server> http;
  std::string dummyHash;  // verified against when the address is unknown, to keep timing even

  Impl(const ServerEndpoint& e, Storage& s, Mailer& m, const Clock& c, ServiceOptions o, LogFn l)
      : endpoint(e), storage(s), mailer(m), clock(c), opt(std::move(o)), log(std::move(l)) {
    if (sodium_init() < 0) throw Error::io("libsodium failed to start");
    bool tls = !endpoint.tlsCert.empty() || !endpoint.tlsKey.empty();
    if (tls) {
      if (endpoint.tlsCert.empty() || endpoint.tlsKey.empty())
        throw Error::invalidArgument("--tls-cert and --tls-key go together");
      auto s =
          std::make_unique<httplib::SSLServer>(endpoint.tlsCert.c_str(), endpoint.tlsKey.c_str());
      if (!s->is_valid()) throw Error::invalidArgument("cannot load the TLS certificate or key");
      http = std::move(s);
    } else {
      if (!isLoopbackHost(endpoint.host))
        throw Error::invalidArgument(
            "plain HTTP is only served on a loopback address; give --tls-cert and --tls-key");
      http = std::make_unique<httplib::Server>();
    }
    if (opt.publicUrl.empty()) {
      std::string host = endpoint.host.find(':') != std::string::npos && endpoint.host[0] != '['
                             ? "[" + endpoint.host + "]"
                             : endpoint.host;
      opt.publicUrl =
          std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(endpoint.port);
    }
    dummyHash = hashPassword("not a password of anyone");
    routes();
  }

  int64_t nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
  }
  int64_t nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch())
        .count();
  }

  std::string hashPassword(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), opt.passwordOps,
                          opt.passwordMemory) != 0)
      throw Error::io("out of memory while hashing a password");
    return out;
  }

  // ---- replies

  static void reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  }
  static void ok(httplib::Response& res, const Json& data) {
    reply(res, 200, Json{{"success", true}, {"data", data}});
  }
  static void fail(httplib::Response& res, int status, const std::string& message) {
    reply(res, status, Json{{"success", false}, {"error", {{"message", message}}}});
  }

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  Handler guarded(Handler h) {
    return [this, h](const httplib::Request& req, httplib::Response& res) {
      try {
        h(req, res);
      } catch (const ApiError& e) {
        fail(res, e.status, e.message);
      } catch (const std::exception& e) {
        log(std::string("[http] ") + req.method + " " + req.path + " failed: " + e.what());
        fail(res, 500, "The sync service failed; please try again later");
      }
    };
  }

  // ---- request pieces

  static Json body(const httplib::Request& req) {
    JsonReading reading = readJson(req.body);
    if (reading.tooDeep)
      throw badRequest("The request body is nested deeper than " + std::to_string(kMaxJsonDepth) +
                       " levels");
    Json& j = reading.value;
    if (j.is_discarded()) throw badRequest("The request body is not valid JSON");
    if (!j.is_object()) throw badRequest("The request body must be a JSON object");
    return j;
  }

  TokenOwner authorize(const httplib::Request& req, bool verifyScopeAllowed) {
    std::string header = req.get_header_value("Authorization");
    const std::string bearer = "Bearer ";
    if (header.rfind(bearer, 0) != 0 || header.size() == bearer.size())
      throw ApiError{401, "Not signed in: the access token is missing"};
    auto owner = storage.accessTokenOwner(hexHash(header.substr(bearer.size())), nowSeconds());
    if (!owner) throw ApiError{401, "The access token is invalid or has expired"};
    if (owner->scope != "full" && !verifyScopeAllowed)
      throw ApiError{403, "Please verify your email address first"};
    return *owner;
  }

  void limit(const std::string& action, const httplib::Request& req, const std::string& account) {
    const RateLimits& r = opt.rateLimits;
    int64_t now = nowSeconds();
    bool over =
        storage.countHit(action + "|addr|" + req.remote_addr, now, r.windowSeconds) > r.perAddress;
    if (!account.empty() &&
        storage.countHit(action + "|acct|" + account, now, r.windowSeconds) > r.perAccount)
      over = true;
    if (over) throw ApiError{429, "Too many attempts; please wait a few minutes and try again"};
  }

  Json issueTokens(const Account& a, const std::string& scope) {
    std::string session = newId(SecureRandom::instance());
    storage.createSession(session, a.id, scope, nowSeconds());
    std::string access = randomToken(), refresh = randomToken();
    storage.addAccessToken(hexHash(access), session, nowSeconds() + opt.accessTokenSeconds);
    storage.addRefreshToken(hexHash(refresh), session, nowSeconds() + opt.refreshTokenSeconds);
    return Json{{"user", userJson(a)}, {"access_token", access}, {"refresh_token", refresh}};
  }

  void sendVerification(const Account& a) {
    char code[7];
    snprintf(code, sizeof code, "%06u", randombytes_uniform(1000000));
    std::string link = randomToken();
    storage.setVerification(a.id, hexHash(a.id + ":" + code), hexHash(link),
                            nowSeconds() + opt.verificationSeconds);
    std::string url = opt.publicUrl + "/auth/verify-email?token=" + link;
    mailer.send({a.email, "Your Velnor verification code",
                 "Your Velnor verification code is " + std::string(code) +
                     ".\n\nYou can also verify your address by opening this link:\n" + url +
                     "\n\nThe code and the link expire in 24 hours. If you did not create a "
                     "Velnor account, ignore this message.\n",
                 code});
  }

  // ---- endpoints

  void registerAccount(const httplib::Request& req, httplib::Response& res) {
    Json b = body(req);
    std::string email = normalEmail(requireText(b, "email"));
    std::string password = requireText(b, "password");
    std::optional<std::string> name;
    if (const Json* n = field(b, "display_name"); n && !n->is_null()) {
      if (!n->is_string()) throw badRequest("'display_name' must be text");
      name = n->get<std::string>();
      if (name->size() > 200) throw badRequest("The display name is too long");
    }
    const Json* terms = field(b, "terms_accepted");
    if (!terms || !terms->is_boolean()) throw badRequest("'terms_accepted' must be true or false");
    std::string termsVersion = requireText(b, "terms_version");
    if (!validEmail(email)) throw badRequest("Please enter a valid email address");
    if (password.size() < 8) throw badRequest("The password must have at least 8 characters");
    if (password.size() > 1024) throw badRequest("The password is too long");
    if (!terms->get<bool>() || termsVersion.empty())
      throw badRequest("Please accept the Terms of Service and the Privacy Policy");
    limit("register", req, email);

    // Hash before looking, so a taken address costs the same time as a free one.
    Account a{newId(SecureRandom::instance()),
              email,
              hashPassword(password),
              name,
              termsVersion,
              nowIso(clock),
              false};
    if (storage.createAccount(a)) {
      sendVerification(a);
    } else if (auto owner = storage.accountByEmail(email)) {
      // Answer as for a new address; only the owner hears about it.
      if (owner->emailVerified)
        mailer.send({email, "Someone tried to create a Velnor account with your address",
                     "Someone tried to create a Velnor account with this address, which already "
                     "has one. If it was you, sign in instead. Otherwise you can ignore this "
                     "message; your account is unchanged.\n",
                     ""});
      else
        sendVerification(*owner);
    }
    ok(res, nullptr);
  }

  void login(const httplib::Request& req, httplib::Response& res) {
    Json b = body(req);
    std::string email = normalEmail(requireText(b, "email"));
    std::string password = requireText(b, "password");
    limit("login", req, email);
    auto a = storage.accountByEmail(email);
    const std::string& hash = a ? a->passwordHash : dummyHash;
    bool good = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    if (!a || !good) throw badRequest("Invalid email or password");
    ok(res, issueTokens(*a, a->emailVerified ? "full" : "verify"));
  }

  void refresh(const httplib::Request& req, httplib::Response& res) {
    Json b = body(req);
    std::string token = requireText(b, "refresh_token");
    auto st = token.size() >= 16 && token.size() <= 64
                  ? storage.claimRefreshToken(hexHash(token), nowMs())
                  : RefreshState{};
    if (st.claim == RefreshClaim::Unknown)
      throw ApiError{401, "The refresh token is invalid or has expired; please sign in again"};
    if (st.claim == RefreshClaim::AlreadyUsed && nowMs() - st.usedAt > opt.refreshGraceMs) {
      storage.revokeSession(st.owner.sessionId);
      log("[auth] a refresh token was used again; its session is revoked");
      throw ApiError{401, "This session has ended; please sign in again"};
    }
    std::string access = derivedToken(token, "velnor access"),
                next = derivedToken(token, "velnor refresh");
    storage.addAccessToken(hexHash(access), st.owner.sessionId,
                           nowSeconds() + opt.accessTokenSeconds);
    storage.addRefreshToken(hexHash(next), st.owner.sessionId,
                            nowSeconds() + opt.refreshTokenSeconds);
    ok(res, Json{{"access_token", access}, {"refresh_token", next}});
  }

  void me(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, false);
    auto a = storage.accountById(owner.accountId);
    if (!a) throw ApiError{401, "The access token is invalid or has expired"};
    ok(res, userJson(*a));
  }

  void verifyCode(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, true);
    Json b = body(req);
    std::string code = requireText(b, "code");
    bool digits = code.size() == 6;
    for (char c : code) digits = digits && c >= '0' && c <= '9';
    if (!digits) throw badRequest("The code must be six digits");
    limit("verify", req, owner.accountId);
    auto a = storage.accountById(owner.accountId);
    if (!a) throw ApiError{401, "The access token is invalid or has expired"};
    if (!a->emailVerified) {
      auto v = storage.verification(a->id);
      if (!v || v->expiresAt <= nowSeconds() || v->attempts >= opt.maxCodeAttempts)
        throw badRequest("This code has expired; please ask for a new one");
      if (v->codeHash != hexHash(a->id + ":" + code)) {
        storage.countVerifyAttempt(a->id);
        throw badRequest("The verification code is not correct");
      }
      storage.markVerified(a->id);
      a->emailVerified = true;
    }
    if (owner.scope != "full") storage.revokeSession(owner.sessionId);
    ok(res, issueTokens(*a, "full"));
  }

  void resend(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, true);
    limit("resend", req, owner.accountId);
    auto a = storage.accountById(owner.accountId);
    if (a && !a->emailVerified) sendVerification(*a);
    ok(res, nullptr);
  }

  void verifyLink(const httplib::Request& req, httplib::Response& res) {
    std::string token = req.get_param_value("token");
    auto id =
        token.empty() ? std::nullopt : storage.accountByLinkHash(hexHash(token), nowSeconds());
    res.status = id ? 200 : 400;
    if (id) storage.markVerified(*id);
    res.set_content(id ? page("Email address verified",
                              "Your email address is verified. You can return to Velnor and "
                              "sign in.")
                       : page("Link not valid",
                              "This verification link is not valid or has expired. Sign in "
                              "to Velnor to ask for a new code."),
                    "text/html; charset=utf-8");
  }

  // The row as a receiver should store it: synchronised, at the version the service holds.
  // `room` is about the size of the text, so a long row is not copied while it grows.
  static std::string storedData(Json& data, const std::string& version, size_t room = 0) {
    data["sync_status"] = "synced";
    data["server_updated_at"] = version;
    std::string text;
    text.reserve(room);
    appendJson(text, data);
    return text;
  }

  static std::string tableOf(const Json& o, const std::string& where) {
    std::string t = requireText(o, "table", where);
    if (!kTables.count(t)) throw badRequest(where + "unknown table '" + t + "'");
    return t;
  }

  static std::string idOf(const Json& o, const std::string& where) {
    std::string id = requireText(o, "id", where);
    if (id.empty() || id.size() > 200) throw badRequest(where + "'id' must be 1 to 200 characters");
    return id;
  }

  // A push from a version older than --min-client-version (or one that does not say its version,
  // which is older still) is refused before anything is stored.
  void refuseOlderClients(const Json& body) const {
    if (opt.minClientVersion.empty()) return;
    auto least = update::parseSemVer(opt.minClientVersion);
    const Json* given = field(body, "client_version");
    auto own =
        given && given->is_string() ? update::parseSemVer(given->get<std::string>()) : std::nullopt;
    if (least && (!own || update::compareSemVer(*own, *least) < 0))
      throw ApiError{426, "Update Velnor to keep syncing"};
  }

  void push(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, false);
    Json b = body(req);
    std::string device = requireText(b, "device_id");
    if (device.empty() || device.size() > 200)
      throw badRequest("'device_id' must be 1 to 200 characters");
    refuseOlderClients(b);
    Json* changes = b.contains("changes") ? &b["changes"] : nullptr;
    if (!changes || !changes->is_array()) throw badRequest("'changes' must be an array");
    std::vector<PushRow> rows;
    rows.reserve(changes->size());
    const size_t room = req.body.size() / std::max<size_t>(1, changes->size());
    for (size_t i = 0; i < changes->size(); ++i) {
      Json& c = (*changes)[i];
      std::string where = "changes[" + std::to_string(i) + "]: ";
      if (!c.is_object()) throw badRequest(where + "each change must be an object");
      PushRow p;
      p.row.table = tableOf(c, where);
      p.row.id = idOf(c, where);
      p.row.operation = requireText(c, "operation", where);
      if (p.row.operation != "insert" && p.row.operation != "update" && p.row.operation != "delete")
        throw badRequest(where + "'operation' must be insert, update or delete");
      Json* data = c.contains("data") ? &c["data"] : nullptr;
      if (!data || !data->is_object()) throw badRequest(where + "'data' must be an object");
      p.row.version = requireText(c, "updated_at", where);
      if (p.row.version.empty()) throw badRequest(where + "'updated_at' must not be empty");
      if (const Json* seen = field(*data, "server_updated_at"); seen && seen->is_string())
        p.seenVersion = seen->get<std::string>();
      p.row.data = storedData(*data, p.row.version, room);
      p.keys.reserve(data->size());
      for (const auto& [key, value] : data->items()) p.keys.push_back(key);
      rows.push_back(std::move(p));
    }
    Json conflicts = storage.push(owner.accountId, device, rows);
    ok(res, Json{{"conflicts", conflicts}});
  }

  void pull(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, false);
    std::string device = req.get_param_value("device_id");
    if (device.empty() || device.size() > 200)
      throw badRequest("'device_id' is required and must be 1 to 200 characters");
    int64_t since = readCheckpoint(req.get_param_value("since"), owner.accountId);
    std::string account = owner.accountId;
    res.status = 200;
    // Streamed: a first pull of a large library never sits in memory whole.
    res.set_chunked_content_provider(
        "application/json", [this, account, device, since](size_t, httplib::DataSink& sink) {
          std::string buf;
          bool first = true;
          auto flush = [&](size_t atLeast) {
            if (buf.size() < atLeast) return;
            if (!sink.write(buf.data(), buf.size())) throw Error::io("the client went away");
            buf.clear();
          };
          try {
            storage.pull(
                account, device, since,
                [&](int64_t checkpoint) {
                  buf += "{\"success\":true,\"data\":{\"checkpoint\":" +
                         Json(makeCheckpoint(account, checkpoint)).dump() + ",\"changes\":[";
                },
                [&](const StoredRow& r) {
                  if (!first) buf += ',';
                  first = false;
                  buf += "{\"table\":" + Json(r.table).dump() +
                         ",\"operation\":" + Json(r.operation).dump() +
                         ",\"id\":" + Json(r.id).dump() + ",\"data\":";
                  buf += r.data;
                  buf += ",\"updated_at\":" + Json(r.version).dump() + "}";
                  flush(256 * 1024);
                });
            buf += "]}}";
            flush(0);
            sink.done();
            return true;
          } catch (const std::exception& e) {
            log(std::string("[http] pull failed: ") + e.what());
            return false;
          }
        });
  }

  void resolve(const httplib::Request& req, httplib::Response& res) {
    auto owner = authorize(req, false);
    Json b = body(req);
    Json* list = b.contains("resolutions") ? &b["resolutions"] : nullptr;
    if (!list || !list->is_array()) throw badRequest("'resolutions' must be an array");
    struct Choice {
      bool local;
      StoredRow row;
    };
    std::vector<Choice> choices;
    for (size_t i = 0; i < list->size(); ++i) {
      Json& r = (*list)[i];
      std::string where = "resolutions[" + std::to_string(i) + "]: ";
      if (!r.is_object()) throw badRequest(where + "each resolution must be an object");
      Choice c;
      c.row.table = tableOf(r, where);
      c.row.id = idOf(r, where);
      std::string winner = requireText(r, "winner", where);
      if (winner != "local" && winner != "server")
        throw badRequest(where + "'winner' must be local or server");
      c.local = winner == "local";
      if (c.local) {
        Json* data = r.contains("data") ? &r["data"] : nullptr;
        if (!data || !data->is_object())
          throw badRequest(where + "'data' must be the row when the winner is local");
        const Json* updated = field(*data, "updated_at");
        c.row.version = updated && updated->is_string() && !updated->get<std::string>().empty()
                            ? updated->get<std::string>()
                            : nowIso(clock);
        const Json* deleted = field(*data, "deleted_at");
        c.row.operation = deleted && !deleted->is_null() ? "delete" : "update";
        c.row.data = storedData(*data, c.row.version);
      }
      choices.push_back(std::move(c));
    }
    for (const Choice& c : choices) {
      if (c.local)
        storage.resolveLocal(owner.accountId, c.row);
      else
        storage.resolveServer(owner.accountId, {c.row.table, c.row.id});
    }
    ok(res, nullptr);
  }

  void routes() {
    auto& s = *http;
    auto post = [&](const char* path,
                    void (Impl::*fn)(const httplib::Request&, httplib::Response&)) {
      s.Post(path, guarded([this, fn](const httplib::Request& q, httplib::Response& r) {
               (this->*fn)(q, r);
             }));
    };
    auto get = [&](const char* path,
                   void (Impl::*fn)(const httplib::Request&, httplib::Response&)) {
      s.Get(path, guarded([this, fn](const httplib::Request& q, httplib::Response& r) {
              (this->*fn)(q, r);
            }));
    };
    post("/auth/register", &Impl::registerAccount);
    post("/auth/login", &Impl::login);
    post("/auth/refresh", &Impl::refresh);
    post("/auth/verify-email-code", &Impl::verifyCode);
    post("/auth/resend-verification", &Impl::resend);
    get("/auth/me", &Impl::me);
    get("/auth/verify-email", &Impl::verifyLink);
    post("/sync/push", &Impl::push);
    get("/sync/pull", &Impl::pull);
    post("/sync/resolve", &Impl::resolve);

    // Every reply names the oldest application version that may push, so a device learns it at
    // sign-in and at each cycle.
    if (!opt.minClientVersion.empty()) {
      std::string least = opt.minClientVersion;
      s.set_post_routing_handler([least](const httplib::Request&, httplib::Response& res) {
        res.set_header(kMinClientVersionHeader, least);
      });
    }
    s.set_payload_max_length(opt.maxBodyBytes);
    size_t threads = opt.workerThreads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_read_timeout(60, 0);
    s.set_keep_alive_max_count(1000);
    s.set_write_timeout(60, 0);
    size_t maxBody = opt.maxBodyBytes;
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [maxBody](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          if (res.status == 413)
            fail(res, 413,
                 "The request is larger than the service accepts (" + std::to_string(maxBody) +
                     " bytes)");
          else if (res.status == 404)
            fail(res, 404, "No such endpoint");
          else
            fail(res, res.status, "The request could not be read");
          return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
          log(std::string("[http] ") + req.method + " " + req.path + " failed");
          fail(res, 500, "The sync service failed; please try again later");
        });
    // Paths only: query strings may hold a verification link's token.
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      log("[http] " + req.method + " " + req.path + " " + std::to_string(res.status));
    });
  }
};

SyncServer::SyncServer(const ServerEndpoint& endpoint, Storage& storage, Mailer& mailer,
                       const Clock& clock, ServiceOptions options, LogFn log)
    : impl_(std::make_unique<Impl>(endpoint, storage, mailer, clock, std::move(options),
                                   std::move(log))) {}

SyncServer::~SyncServer() = default;

int SyncServer::bind() {
  const auto& e = impl_->endpoint;
  std::string host = e.host;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  if (e.port == 0) {
    int port = impl_->http->bind_to_any_port(host);
    if (port < 0) throw Error::io("cannot listen on " + e.host);
    return port;
  }
  if (!impl_->http->bind_to_port(host, e.port))
    throw Error::io("cannot listen on " + e.host + ":" + std::to_string(e.port));
  return e.port;
}

void SyncServer::run() {
  impl_->http->listen_after_bind();
}

void SyncServer::stop() {
  impl_->http->stop();
}

}  // namespace velnor::server
