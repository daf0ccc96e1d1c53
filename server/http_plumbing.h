#pragma once
// The service's HTTP plumbing, shared by the account and sync endpoints: reading a request
// (its JSON body, its bearer token), the envelope of every reply, refusals as values, rate
// limiting, and the server-wide settings (limits, worker threads, timeouts, the replies httplib
// makes itself, the version header, the access log).
//
// Handlers run on the server's worker threads; nothing here keeps state between requests.
// A handler refuses a request by throwing ApiError; `route` turns that into the reply, and any
// other exception into a 500 with a log line.
#include <functional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "server/service_context.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace velnor::server {

// A refusal with the HTTP status and the message the application shows.
struct ApiError {
  int status;
  std::string message;
};
ApiError badRequest(const std::string& message);

// Replies in the envelope (core/sync/wire.h).
void ok(httplib::Response& res, const Json& data);
void fail(httplib::Response& res, int status, const std::string& message);

// A request's body, read only when the handler asks for it, so a handler checks the token before
// it takes a body of more than a few kilobytes.
class Body {
 public:
  // `reader` reads the body from the connection; null when there is none to read (GET).
  Body(const httplib::Request& req, const std::function<bool(std::string&, size_t)>* reader)
      : req_(req), reader_(reader) {}
  // The whole body; refuses (413) one longer than `maxBytes`, reading no more than that.
  const std::string& text(size_t maxBytes);
  // Whether a body announced by the request was left unread.
  bool leftUnread() const;
  // Frees the text once it is parsed.
  void discard() { std::string().swap(text_); }

 private:
  const httplib::Request& req_;
  const std::function<bool(std::string&, size_t)>* reader_;
  std::string text_;
  bool read_ = false;
};

// The body as a JSON object, read through the core's one parsing entry; refuses (400) anything
// else, and bodies nested too deep (413 past `maxBytes`).
Json readBody(Body& body, size_t maxBytes);
const Json* field(const Json& object, const char* key);
// The text under `key`; refuses (400) when it is missing or not text. `where` prefixes the
// message ("changes[3]: ").
std::string requireText(const Json& object, const char* key, const std::string& where = "");
// Checks text the service stores in its own columns: 1 to `maxBytes` bytes (or up to `maxBytes`
// when `mayBeEmpty`) and no control characters, which PostgreSQL refuses (NUL) and no id
// needs. Refuses (400) naming `key`.
void checkStoredText(const std::string& text, const char* key, size_t maxBytes,
                     const std::string& where = "", bool mayBeEmpty = false);
// requireText, then checkStoredText.
std::string requireStoredText(const Json& object, const char* key, size_t maxBytes,
                              const std::string& where = "");

// The hex BLAKE2b digest the storage keeps in place of a token or code.
std::string hexHash(std::string_view text);

// The owner of the request's bearer token: 401 without a valid one, 403 when the token only
// allows verifying the address and `verifyScopeAllowed` is false.
TokenOwner authorize(const ServiceContext& ctx, const httplib::Request& req,
                     bool verifyScopeAllowed);
// The address the request counts against: the client's own behind a trusted proxy, else the
// peer's (server/client_address.h).
std::string clientAddress(const ServiceContext& ctx, const httplib::Request& req);
// Counts one attempt at `action` from the request's address and, when given, on `account`;
// refuses (429) past the limits of the options.
void limit(const ServiceContext& ctx, const std::string& action, const httplib::Request& req,
           const std::string& account);

using Handler = std::function<void(const httplib::Request&, httplib::Response&, Body&)>;
enum class Method { Get, Post };
// Serves `path` with `handler`, refusals and failures answered as above. Runs the periodic sweep
// of expired sessions, tokens, rate-limit entries and unverified accounts when it is due.
void route(httplib::Server& server, Method method, const char* path, Handler handler,
           const ServiceContext& ctx);
// Runs the sweep if `sweepSeconds` have passed on the service's clock since the last one (or
// none ran yet); one request at a time runs it.
void sweepWhenDue(const ServiceContext& ctx);
// Marks the request being answered as large: its memory is handed back to the system once the
// reply is written.
void handBackMemoryAfterReply();
// The server-wide settings; call once, before the server listens.
void configure(httplib::Server& server, const ServiceOptions& options, const LogFn& log);

}  // namespace velnor::server
