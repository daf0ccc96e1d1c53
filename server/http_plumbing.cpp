/*
 * Sets up the HTTP server and the steps shared by its endpoints. configure installs the hooks
 * around each request: the pre-routing one starts the guard's body phase, and the logger, run once
 * the reply is written, moves the connection to its next phase. Between them, route wraps a
 * handler with the sweep, the reading of the body and the turning of exceptions into JSON replies.
 * What the handler's side must tell the logger goes through two thread-local flags, which works
 * because one worker runs both for a request.
 */
#include "server/http_plumbing.h"

#include <httplib.h>
#include <sodium.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/base/clock.h"
#include "core/base/json_parse.h"
#include "core/store/synced_schema.h"
#include "core/sync/wire.h"
#include "server/client_address.h"
#include "server/connection_guard.h"
#include "server/health_endpoint.h"
#include "server/request_log.h"

namespace velnor::server {
namespace {

void reply(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "application/json");
}

// Both flags are set while a request is handled and cleared by the logger, so they do not carry
// over to the worker's next request.
thread_local bool largeRequest = false;
thread_local bool unreadBody = false;

// Bodies at least this long are large: their memory goes back to the system after the reply.
constexpr size_t kLargeBodyBytes = size_t(16) << 20;

ApiError tooLarge(size_t maxBytes) {
  return {413, "The request is larger than the service accepts (" + std::to_string(maxBytes) +
                   " bytes)"};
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

// The first successful call reads the body from the connection and keeps it; later calls return
// the kept text, checked against their own maxBytes.
const std::string& Body::text(size_t maxBytes) {
  if (read_ || !reader_) {
    if (text_.size() > maxBytes) throw tooLarge(maxBytes);
    return text_;
  }
  if (req_.has_header("Content-Length")) {
    // Refused before a byte of it is read.
    uint64_t announced = req_.get_header_value<uint64_t>("Content-Length");
    if (announced > maxBytes) throw tooLarge(maxBytes);
    // Reserved only after the check, so an announced length cannot claim more than maxBytes.
    text_.reserve(announced);
  }
  if (!(*reader_)(text_, maxBytes)) {
    // The reader made by route leaves maxBytes + 1 bytes when the body went over, so with a limit
    // of 1000 a size of 1001 means 413, and a shorter text means a broken transfer and 400. The
    // size is taken before discard() is called.
    bool over = text_.size() > maxBytes;
    discard();
    if (over) throw tooLarge(maxBytes);
    throw badRequest("The request body could not be read");
  }
  read_ = true;
  if (text_.size() >= kLargeBodyBytes) handBackMemoryAfterReply();
  // Ends the body's deadline: parsing and the handler's work may take longer than the transfer was
  // allowed.
  ConnectionGuard::answering();
  return text_;
}

// A chunked body announces no length, so Transfer-Encoding alone counts as a body; a
// Content-Length of 0 leaves nothing to drain.
bool Body::leftUnread() const {
  if (!reader_ || read_) return false;
  return req_.has_header("Transfer-Encoding") ||
         req_.get_header_value<uint64_t>("Content-Length") > 0;
}

Json readBody(Body& body, size_t maxBytes) {
  JsonReading reading = readJson(body.text(maxBytes));
  if (reading.tooDeep)
    throw badRequest("The request body is nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels");
  Json& j = reading.value;
  if (j.is_discarded()) throw badRequest("The request body is not valid JSON");
  if (!j.is_object()) throw badRequest("The request body must be a JSON object");
  return j;
}

void handBackMemoryAfterReply() {
  largeRequest = true;
}

// The pointer leads into `o` and is good only while `o` lives unchanged. A key holding null gives
// a pointer to that null, not nullptr.
const Json* field(const Json& o, const char* key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

std::string requireText(const Json& o, const char* key, const std::string& where) {
  const Json* v = field(o, key);
  if (!v || !v->is_string()) throw badRequest(where + "'" + key + "' is required and must be text");
  return v->get<std::string>();
}

void checkStoredText(const std::string& text, const char* key, size_t maxBytes,
                     const std::string& where, bool mayBeEmpty) {
  if ((text.empty() && !mayBeEmpty) || text.size() > maxBytes)
    throw badRequest(where + "'" + key + "' must be " + (mayBeEmpty ? "at most " : "1 to ") +
                     std::to_string(maxBytes) + " characters");
  // Read as unsigned: where char is signed, the bytes of a UTF-8 character from 0x80 up would be
  // negative and be refused as below 0x20. Tabs and line breaks are refused too.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f)
      throw badRequest(where + "'" + key + "' must not hold control characters");
}

std::string requireStoredText(const Json& o, const char* key, size_t maxBytes,
                              const std::string& where) {
  std::string text = requireText(o, key, where);
  checkStoredText(text, key, maxBytes, where);
  return text;
}

// An unkeyed 32-byte BLAKE2b hash as 64 hex digits; the 65th char holds the terminating zero.
// authorize looks tokens up by this text, so whatever stores a token must hash it the same way.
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
  // rfind from position 0 can match only at the start, which makes this a prefix test. It minds
  // case, and a bare "Bearer " counts as missing.
  if (header.rfind(bearer, 0) != 0 || header.size() == bearer.size())
    throw ApiError{401, "Not signed in: the access token is missing"};
  auto owner =
      ctx.storage.accessTokenOwner(hexHash(header.substr(bearer.size())), ctx.nowSeconds());
  if (!owner) throw ApiError{401, "The access token is invalid or has expired"};
  // Noted before the scope check, so a request refused with 403 has its account noted too.
  noteRequestAccount(owner->accountId);
  if (owner->scope != "full" && !verifyScopeAllowed)
    throw ApiError{403, "Please verify your email address first"};
  return *owner;
}

std::string clientAddress(const ServiceContext& ctx, const httplib::Request& req) {
  if (ctx.opt.trustedProxies.empty()) return req.remote_addr;
  std::vector<std::string> forwarded;
  // The order is kept because only the last value is looked at later.
  for (size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
    forwarded.push_back(req.get_header_value("X-Forwarded-For", i));
  return server::clientAddress(req.remote_addr, forwarded, ctx.opt.trustedProxies);
}

// Counts one hit for the address and, when `account` is not empty, one for the account, under keys
// of their own for each action. The account is counted even when the address is already over. A
// count equal to the limit passes: with a perAccount of 10, a count of 11 is refused.
void limit(const ServiceContext& ctx, const std::string& action, const httplib::Request& req,
           const std::string& account) {
  const RateLimits& r = ctx.opt.rateLimits;
  int64_t now = ctx.nowSeconds();
  bool over = ctx.storage.countHit(action + "|addr|" + clientAddress(ctx, req), now,
                                   r.windowSeconds) > r.perAddress;
  if (!account.empty() &&
      ctx.storage.countHit(action + "|acct|" + account, now, r.windowSeconds) > r.perAccount)
    over = true;
  if (over) throw ApiError{429, "Too many attempts; please wait a few minutes and try again"};
}

void sweepWhenDue(const ServiceContext& ctx) {
  int64_t now = ctx.nowSeconds();
  int64_t due = ctx.nextSweep.load();
  // Several workers may find the sweep due at once; only the one whose exchange succeeds goes on.
  // With due at 1000, now at 1005 and sweepSeconds of 600 it sets 1605, and the others fail the
  // exchange and return.
  if (now < due || !ctx.nextSweep.compare_exchange_strong(due, now + ctx.opt.sweepSeconds)) return;
  // Rate-limit windows and sign-in delays are far shorter than a day; keys idle that long
  // count nothing any more.
  int64_t staleBefore = now - std::max<int64_t>(ctx.opt.rateLimits.windowSeconds, 24 * 3600);
  std::string unverifiedBefore =
      formatIso(TimePoint(std::chrono::seconds(now - ctx.opt.unverifiedSeconds)));
  SweepCounts n = ctx.storage.sweep(now, staleBefore, unverifiedBefore);
  ctx.log("[sweep] removed " + std::to_string(n.tokens) + " tokens, " + std::to_string(n.sessions) +
          " sessions, " + std::to_string(n.limits) + " rate-limit entries, " +
          std::to_string(n.accounts) + " unverified accounts");
}

void route(httplib::Server& server, Method method, const char* path, Handler handler,
           const ServiceContext& ctx) {
  // The handlers stay in the server and keep only this pointer, so ctx must outlive the server.
  const ServiceContext* context = &ctx;
  auto guarded = [handler = std::move(handler), context](
                     const httplib::Request& req, httplib::Response& res,
                     const std::function<bool(std::string&, size_t)>* reader) {
    requestRouted();
    Body body(req, reader);
    // A request without a body is being answered from here on; one with a body once it is read.
    if (!reader) ConnectionGuard::answering();
    try {
      sweepWhenDue(*context);
      handler(req, res, body);
    } catch (const ApiError& e) {
      fail(res, e.status, e.message);
    } catch (const std::exception& e) {
      // Only an ApiError's text is meant for the client; the text of other exceptions goes to the
      // log and the client gets a general message.
      context->log(std::string("[http] ") + req.method + " " + req.path + " failed: " + e.what());
      fail(res, 500, "The sync service failed; please try again later");
    }
    // What the client still sends is never read: the connection ends with this reply.
    if (body.leftUnread()) {
      res.set_header("Connection", "close");
      // Only a flag here: draining now would hold back the reply, which is not written until the
      // handler returns.
      unreadBody = true;
    }
  };
  if (method == Method::Get) {
    server.Get(path, [guarded](const httplib::Request& req, httplib::Response& res) {
      guarded(req, res, nullptr);
    });
    return;
  }
  server.Post(path, [guarded](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& content) {
    // Refers to `content` and lives in this call's frame, so a handler must not keep the Body
    // after it returns.
    std::function<bool(std::string&, size_t)> reader = [&content](std::string& into,
                                                                  size_t maxBytes) {
      bool over = false;
      bool whole = content([&](const char* data, size_t length) {
        // Renews the idle time; without it the guard would close a steady upload once
        // bodyIdleSeconds had passed.
        ConnectionGuard::progress(length);
        // With a limit of 1000, 900 bytes held and 200 arriving, the piece is dropped, the text is
        // resized to 1001 and false stops the reading.
        if (into.size() + length > maxBytes) {
          over = true;
          into.resize(maxBytes + 1);  // tells the caller why
          return false;
        }
        into.append(data, length);
        return true;
      });
      return whole && !over;
    };
    guarded(req, res, &reader);
  });
}

void configure(httplib::Server& s, const ServiceOptions& opt, const LogFn& log) {
  // Every reply names the oldest application version that may push, so a device learns it at
  // sign-in and at each cycle.
  // It also names the tables it stores, so a device sends rows of a newer table only to a
  // service that keeps them (an older one refuses a whole push naming a table it does not know).
  std::string tables;
  for (const std::string& t : syncedTableNames()) tables += (tables.empty() ? "" : ",") + t;
  // Copied, as are the values captured below: the hooks run long after this call, when `opt` may
  // be gone.
  std::string least = opt.minClientVersion;
  s.set_post_routing_handler([least, tables](const httplib::Request&, httplib::Response& res) {
    if (!least.empty()) res.set_header(sync::kMinClientVersionHeader, least);
    res.set_header(sync::kSyncedTablesHeader, tables);
  });
  s.set_payload_max_length(opt.maxBodyBytes);
  size_t threads = opt.workerThreads;
  ConnectionLimits limits = opt.connections;
  // httplib calls this when it starts to listen, and owns and deletes the queue it gets.
  s.new_task_queue = [threads, limits, log] { return new ConnectionGuard(threads, limits, log); };
  s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    requestBegan();
    // Runs once the head is read. With bodySeconds of 30 and a least rate of 10000 bytes a second,
    // an announced 1000000 bytes gets 30 + 100 = 130 seconds; a missing length counts as 0 and
    // gets 30.
    ConnectionGuard::headRead(req.get_header_value<uint64_t>("Content-Length"));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Single reads wait no longer than a body may stand still; the guard bounds the rest.
  s.set_read_timeout(std::max<int64_t>(1, limits.bodyIdleSeconds), 0);
  s.set_keep_alive_timeout(std::max<int64_t>(1, limits.keepAliveSeconds));
  s.set_keep_alive_max_count(1000);
  s.set_write_timeout(std::max<int64_t>(1, limits.bodyIdleSeconds), 0);
  size_t maxBody = opt.maxBodyBytes;
  s.set_error_handler(httplib::Server::HandlerWithResponse([maxBody](const httplib::Request&,
                                                                     httplib::Response& res) {
    // httplib calls this for error replies made by handlers as well; a body already set by fail()
    // is kept.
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
  // Gets what a route's own catches let through, such as an exception not derived from
  // std::exception.
  s.set_exception_handler(
      [log](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        log(std::string("[http] ") + req.method + " " + req.path + " failed");
        fail(res, 500, "The sync service failed; please try again later");
      });
  // Paths only: query strings may hold a verification link's token.
  s.set_logger([log](const httplib::Request& req, const httplib::Response& res) {
    std::string line = requestLogLine(req.method, req.path, res.status);
    if (!(req.path == kHealthPath && res.status == 200)) log(line);
    // Comes after the access line, since draining may go on for up to bodySeconds.
    if (unreadBody)
      ConnectionGuard::closeAfterUnreadBody();
    else
      ConnectionGuard::replied();
    unreadBody = false;
#if defined(__GLIBC__)
    // The request's Body is destroyed by now, but glibc may keep the freed memory in its heap
    // until it is trimmed.
    if (largeRequest) malloc_trim(0);
#endif
    largeRequest = false;
  });
}

}  // namespace velnor::server
