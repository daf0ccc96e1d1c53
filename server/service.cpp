// The service's assembly: the listening socket (TLS, or plain HTTP on loopback only), the
// endpoints routed on it, and the server-wide settings. The endpoints themselves live in
// account_endpoints.cpp and sync_endpoints.cpp, the HTTP plumbing in http_plumbing.cpp.
#include "server/service.h"

#include <httplib.h>
#include <sodium.h>

#include "core/base/error.h"
#include "core/net/http_transport.h"
#include "server/account_endpoints.h"
#include "server/health_endpoint.h"
#include "server/http_plumbing.h"
#include "server/sync_endpoints.h"

namespace velnor::server {
namespace {

// TLS needs both files and plain HTTP needs a loopback host; anything else throws before a socket
// is opened.
std::unique_ptr<httplib::Server> listener(const ServerEndpoint& endpoint) {
  bool tls = !endpoint.tlsCert.empty() || !endpoint.tlsKey.empty();
  if (tls) {
    if (endpoint.tlsCert.empty() || endpoint.tlsKey.empty())
      throw Error::invalidArgument("--tls-cert and --tls-key go together");
    auto s =
        std::make_unique<httplib::SSLServer>(endpoint.tlsCert.c_str(), endpoint.tlsKey.c_str());
    // The SSLServer constructor does not throw on a bad file; a failed load shows here.
    if (!s->is_valid()) throw Error::invalidArgument("cannot load the TLS certificate or key");
    return s;
  }
  if (!net::isLoopbackHost(endpoint.host))
    throw Error::invalidArgument(
        "plain HTTP is only served on a loopback address; give --tls-cert and --tls-key");
  return std::make_unique<httplib::Server>();
}

// The verification link's base when none is given: the address the service listens on.
std::string ownUrl(const ServerEndpoint& endpoint) {
  bool tls = !endpoint.tlsCert.empty() || !endpoint.tlsKey.empty();
  std::string host = endpoint.host.find(':') != std::string::npos && endpoint.host[0] != '['
                         ? "[" + endpoint.host + "]"
                         : endpoint.host;
  return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(endpoint.port);
}

}  // namespace

// Members are destroyed in reverse order: http, the endpoints, then the ctx they were built from.
// ctx holds references to the storage, mailer and clock, so the caller keeps those alive as long
// as the server.
struct SyncServer::Impl {
  ServerEndpoint endpoint;
  ServiceContext ctx;
  std::unique_ptr<AccountEndpoints> accountEndpoints;
  std::unique_ptr<SyncEndpoints> syncEndpoints;
  // Last, so it goes first: no handler outlives the endpoints it calls.
  std::unique_ptr<httplib::Server> http;

  Impl(const ServerEndpoint& e, Storage& s, Mailer& m, const Clock& c, ServiceOptions o, LogFn l)
      : endpoint(e), ctx{s, m, c, std::move(o), std::move(l)} {
    // sodium_init returns 1 when the library is already running, so a second server in the process
    // passes; a negative result is the failure.
    if (sodium_init() < 0) throw Error::io("libsodium failed to start");
    http = listener(endpoint);
    // Done before the endpoints are built, so their constructors already find a base for the
    // links.
    if (ctx.opt.publicUrl.empty()) ctx.opt.publicUrl = ownUrl(endpoint);
    accountEndpoints = std::make_unique<AccountEndpoints>(ctx);
    syncEndpoints = std::make_unique<SyncEndpoints>(ctx);
    accountEndpoints->route(*http);
    syncEndpoints->route(*http);
    routeHealth(*http, ctx);
    configure(*http, ctx.opt, ctx.log);
  }
};

SyncServer::SyncServer(const ServerEndpoint& endpoint, Storage& storage, Mailer& mailer,
                       const Clock& clock, ServiceOptions options, LogFn log)
    : impl_(std::make_unique<Impl>(endpoint, storage, mailer, clock, std::move(options),
                                   std::move(log))) {}

// Defined here, where Impl is complete: unique_ptr cannot delete a type that is just declared, as
// in the header.
SyncServer::~SyncServer() = default;

int SyncServer::bind() {
  const auto& e = impl_->endpoint;
  std::string host = e.host;
  // The socket call gets the bare address: [::1] becomes ::1.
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

// Needs a successful bind first, since it listens on the socket that bind opened.
void SyncServer::run() {
  impl_->http->listen_after_bind();
}

void SyncServer::stop() {
  impl_->http->stop();
}

}  // namespace velnor::server
