#include "server/http_plumbing.h"

#include <httplib.h>
#include <sodium.h>

#include "core/base/json_parse.h"
#include "core/sync/wire.h"

namespace velnor::server {
namespace {

void reply(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

}  // namespace

ApiError badRequest(const std::string& message) {
  return {400, message};
}

void ok(httplib::Response& res, const Json& data) {
  reply(res, 200, sync::successReply(data));
}

void fail(httplib::Response& res, int status, const std::string& message) {
  reply(res, status, sync::failureReply(message));
}

Json readBody(const httplib::Request& req) {
  JsonReading reading = readJson(req.body);
  if (reading.tooDeep)
    throw badRequest("The request body is nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels");
  Json& j = reading.value;
  if (j.is_discarded()) throw badRequest("The request body is not valid JSON");
  if (!j.is_object()) throw badRequest("The request body must be a JSON object");
  return j;
}

const Json* field(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

std::string requireText(const Json& o, const char* key, const std::string& where) {
  const Json* v = field(o, key);
  if (!v || !v->is_string()) throw badRequest(where + "'" + key + "' is required and must be text");
  return v->get<std::string>();
}

std::string hexHash(std::string_view text) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

TokenOwner authorize(const ServiceContext& ctx, const httplib::Request& req,
                     bool verifyScopeAllowed) {
  std::string header = req.get_header_value("Authorization");
  const std::string bearer = "Bearer ";
  if (header.rfind(bearer, 0) != 0 || header.size() == bearer.size())
    throw ApiError{401, "Not signed in: the access token is missing"};
  auto owner =
      ctx.storage.accessTokenOwner(hexHash(header.substr(bearer.size())), ctx.nowSeconds());
  if (!owner) throw ApiError{401, "The access token is invalid or has expired"};
  if (owner->scope != "full" && !verifyScopeAllowed)
    throw ApiError{403, "Please verify your email address first"};
  return *owner;
}

void limit(const ServiceContext& ctx, const std::string& action, const httplib::Request& req,
           const std::string& account) {
  const RateLimits& r = ctx.opt.rateLimits;
  int64_t now = ctx.nowSeconds();
  bool over = ctx.storage.countHit(action + "|addr|" + req.remote_addr, now, r.windowSeconds) >
              r.perAddress;
  if (!account.empty() &&
      ctx.storage.countHit(action + "|acct|" + account, now, r.windowSeconds) > r.perAccount)
    over = true;
  if (over) throw ApiError{429, "Too many attempts; please wait a few minutes and try again"};
}

void route(httplib::Server& server, Method method, const char* path, Handler handler,
           const LogFn& log) {
  auto guarded = [handler = std::move(handler), log](const httplib::Request& req,
                                                     httplib::Response& res) {
    try {
      handler(req, res);
    } catch (const ApiError& e) {
      fail(res, e.status, e.message);
    } catch (const std::exception& e) {
      log(std::string("[http] ") + req.method + " " + req.path + " failed: " + e.what());
      fail(res, 500, "The sync service failed; please try again later");
    }
  };
  if (method == Method::Get)
    server.Get(path, std::move(guarded));
  else
    server.Post(path, std::move(guarded));
}

void configure(httplib::Server& s, const ServiceOptions& opt, const LogFn& log) {
  // Every reply names the oldest application version that may push, so a device learns it at
  // sign-in and at each cycle.
  if (!opt.minClientVersion.empty()) {
    std::string least = opt.minClientVersion;
    s.set_post_routing_handler([least](const httplib::Request&, httplib::Response& res) {
      res.set_header(sync::kMinClientVersionHeader, least);
    });
  }
  s.set_payload_max_length(opt.maxBodyBytes);
  size_t threads = opt.workerThreads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  s.set_read_timeout(60, 0);
  s.set_keep_alive_max_count(1000);
  s.set_write_timeout(60, 0);
  size_t maxBody = opt.maxBodyBytes;
  s.set_error_handler(httplib::Server::HandlerWithResponse([maxBody](const httplib::Request&,
                                                                     httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413)
      fail(
          res, 413,
          "The request is larger than the service accepts (" + std::to_string(maxBody) + " bytes)");
    else if (res.status == 404)
      fail(res, 404, "No such endpoint");
    else
      fail(res, res.status, "The request could not be read");
    return httplib::Server::HandlerResponse::Handled;
  }));
  s.set_exception_handler(
      [log](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        log(std::string("[http] ") + req.method + " " + req.path + " failed");
        fail(res, 500, "The sync service failed; please try again later");
      });
  // Paths only: query strings may hold a verification link's token.
  s.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
    log("[http] " + req.method + " " + req.path + " " + std::to_string(res.status));
  });
}

}  // namespace velnor::server
