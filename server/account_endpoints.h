#pragma once
// The account endpoints: registration, sign-in, token refresh, sign-out, the account itself,
// e-mail verification by code and by link, and what the writer controls: a password reset by a
// mailed code (never telling whether an address has an account), a change of password (ending
// the other sessions), signing out everywhere, and deleting the account with all it holds. Only a
// verified account holds an address: a registration for an address whose account is unverified
// replaces it once verified. Passwords are kept as argon2id hashes, tokens and codes only as
// digests; a refresh token is single-use, and a second use after the grace period ends its session.
//
// Handlers run on the server's worker threads and keep no state between requests. The context
// and the endpoints must outlive the server they are routed on.
#include <string>

#include "core/base/json.h"
#include "server/http_plumbing.h"
#include "server/service_context.h"

namespace httplib {
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace velnor::server {

class AccountEndpoints {
 public:
  // Hashes a dummy password once (the options' cost), to compare against for unknown addresses.
  explicit AccountEndpoints(ServiceContext& ctx);
  void route(httplib::Server& server);

 private:
  std::string hashPassword(const std::string& password) const;
  Json issueTokens(const Account& account, const std::string& scope);
  void sendVerification(const Account& account);
  void sendPendingVerification(const PendingRegistration& pending);
  void mailCode(const std::string& email, const std::string& code, const std::string& link);

  void registerAccount(const httplib::Request& req, httplib::Response& res, Body& body);
  void login(const httplib::Request& req, httplib::Response& res, Body& body);
  void refresh(const httplib::Request& req, httplib::Response& res, Body& body);
  void me(const httplib::Request& req, httplib::Response& res, Body& body);
  void verifyCode(const httplib::Request& req, httplib::Response& res, Body& body);
  void resend(const httplib::Request& req, httplib::Response& res, Body& body);
  void logout(const httplib::Request& req, httplib::Response& res, Body& body);
  void verifyLink(const httplib::Request& req, httplib::Response& res, Body& body);
  void forgotPassword(const httplib::Request& req, httplib::Response& res, Body& body);
  void resetPassword(const httplib::Request& req, httplib::Response& res, Body& body);
  void changePassword(const httplib::Request& req, httplib::Response& res, Body& body);
  void logoutEverywhere(const httplib::Request& req, httplib::Response& res, Body& body);
  void deleteAccount(const httplib::Request& req, httplib::Response& res, Body& body);

  ServiceContext& ctx_;
  std::string dummyHash_;  // verified against when the address is unknown, to keep timing even
};

}  // namespace velnor::server
