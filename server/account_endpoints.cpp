/*
 * Turns JSON requests into changes to accounts, sessions and tokens in the shared storage, with
 * mail as the second output. A handler typically checks the shape of its input and spends a rate
 * limit before it hashes a password or looks up an account. Successful sign-ins meet in
 * issueTokens, which opens a session and stores only digests of the tokens it returns. Registering
 * a free address creates the account at once; an address held by an unverified account gets a
 * pending registration, promoted later by its own code or link. The session's scope tells
 * verifyCode which of the two records to check.
 */
#include "server/account_endpoints.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "core/base/error.h"
#include "core/base/random.h"
#include "core/store/ids.h"
#include "core/sync/wire.h"
#include "server/http_plumbing.h"
#include "server/request_log.h"

namespace velnor::server {
namespace {

// The service's tokens are 43 characters; anything much longer is not one of them.
constexpr size_t kMaxTokenBytes = 64;

std::string urlSafe(const unsigned char* bytes, size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The length libsodium reports includes the closing NUL, which must not stay in the string: 32
  // bytes give 44, cut here to 43 characters.
  out.resize(out.size() - 1);
  return out;
}

// 32 bytes from the system's random source. The URL-safe alphabet lets mailCode put the result in
// a query string without escaping.
std::string randomToken() {
  unsigned char b[32];
  randombytes_buf(b, sizeof b);
  return urlSafe(b, sizeof b);
}

// The pair that replaces a refresh token is derived from it, so a second use within the grace
// period can hand out the same pair again without the service keeping any token in the clear.
std::string derivedToken(const std::string& refreshToken, const char* purpose) {
  unsigned char out[32];
  // A keyed hash with the old token as the key and the purpose as the message, so the access and
  // refresh tokens differ and neither can be computed without the old token. libsodium accepts
  // keys of at most 64 bytes, which the kMaxTokenBytes check in refresh keeps to.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(purpose),
                     strlen(purpose), reinterpret_cast<const unsigned char*>(refreshToken.data()),
                     refreshToken.size());
  return urlSafe(out, sizeof out);
}

bool validEmail(const std::string& e) {
  if (e.size() < 3 || e.size() > 254) return false;
  auto at = e.find('@');
  if (at == std::string::npos || at == 0 || at + 1 >= e.size() ||
      e.find('@', at + 1) != std::string::npos)
    return false;
  // Spaces and control bytes are refused, among them the line breaks that would split a mail
  // header. The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would count as
  // below 0x20 and be refused too.
  for (unsigned char c : e)
    if (c <= 0x20 || c == 0x7f) return false;
  return e.find('.', at) != std::string::npos;
}

std::string normalEmail(std::string e) {
  for (auto& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

void checkNewPassword(const std::string& password) {
  if (password.size() < 8) throw badRequest("The password must have at least 8 characters");
  // The same bound as in login and changePassword. Raising it only here would let a user set a
  // password that sign-in then refuses for its length.
  if (password.size() > 1024) throw badRequest("The password is too long");
}

std::string sixDigitCode() {
  char code[7];
  // randombytes_uniform draws 0 to 999999 without bias, and the padding keeps six digits: 42
  // becomes "000042". The seventh byte of the buffer is for the NUL.
  snprintf(code, sizeof code, "%06u", randombytes_uniform(1000000));
  return code;
}

// One answer for an unknown address, a missing, used up or expired code and a wrong one, so the
// reply never tells whether an address has an account.
constexpr const char* kResetRefused =
    "That code is not correct or has expired; please ask for a new one";

// The scope of a session signed in with a pending registration's password: good for its code
// and a new code only, its owner id the registration's.
constexpr const char* kPendingScope = "pending";
// How long a sign-in attempt holds its (account, address) pair while the password is checked.
constexpr int64_t kClaimHoldMs = 5000;

// Lets a pending registration go through issueTokens and userJson like an account. The id is the
// registration's own, and the address always counts as unverified.
Account asAccount(const PendingRegistration& p) {
  return Account{p.id, p.email, p.passwordHash, p.displayName, p.termsVersion, p.createdAt, false};
}

// What the client may see of an account; the password hash is left out on purpose. A missing
// display name is sent as null rather than dropped, so the key is always there.
Json userJson(const Account& a) {
  return Json{{"id", a.id},
              {"email", a.email},
              {"display_name", a.displayName ? Json(*a.displayName) : Json(nullptr)},
              {"email_verified", a.emailVerified},
              {"created_at", a.createdAt}};
}

const char* kPageStyle =
    "<style>body{font-family:system-ui,sans-serif;max-width:32rem;margin:4rem auto;"
    "padding:0 1rem;color:#222}h1{font-size:1.4rem}</style>";

// Title and text go into the HTML without escaping, so pass fixed text only, as verifyLink does,
// and never anything taken from a request.
std::string page(const std::string& title, const std::string& text) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
         "</title>" + kPageStyle + "</head><body><h1>" + title + "</h1><p>" + text +
         "</p></body></html>";
}

}  // namespace

AccountEndpoints::AccountEndpoints(ServiceContext& ctx) : ctx_(ctx) {
  // Hashed with the configured cost because a verify reads its cost from the hash string. A hash
  // of another cost would make unknown addresses answer measurably faster or slower than known
  // ones.
  dummyHash_ = hashPassword("not a password of anyone");
}

void AccountEndpoints::route(httplib::Server& server) {
  auto on = [&](Method method, const char* path,
                void (AccountEndpoints::*fn)(const httplib::Request&, httplib::Response&, Body&)) {
    // The handler captures this and fn by value since it runs long after route has returned,
    // whereas the outer lambda may hold references because it is used only within this call.
    server::route(
        server, method, path,
        [this, fn](const httplib::Request& q, httplib::Response& r, Body& b) {
          (this->*fn)(q, r, b);
        },
        ctx_);
  };
  on(Method::Post, sync::path::kRegister, &AccountEndpoints::registerAccount);
  on(Method::Post, sync::path::kLogin, &AccountEndpoints::login);
  on(Method::Post, sync::path::kRefresh, &AccountEndpoints::refresh);
  on(Method::Post, sync::path::kVerifyCode, &AccountEndpoints::verifyCode);
  on(Method::Post, sync::path::kResendVerification, &AccountEndpoints::resend);
  on(Method::Post, sync::path::kLogout, &AccountEndpoints::logout);
  on(Method::Post, sync::path::kForgotPassword, &AccountEndpoints::forgotPassword);
  on(Method::Post, sync::path::kResetPassword, &AccountEndpoints::resetPassword);
  on(Method::Post, sync::path::kChangePassword, &AccountEndpoints::changePassword);
  on(Method::Post, sync::path::kLogoutEverywhere, &AccountEndpoints::logoutEverywhere);
  on(Method::Post, sync::path::kDeleteAccount, &AccountEndpoints::deleteAccount);
  on(Method::Get, sync::path::kMe, &AccountEndpoints::me);
  on(Method::Get, sync::path::kVerifyLink, &AccountEndpoints::verifyLink);
}

// The result holds the algorithm, salt and cost along with the hash, so it is all a later verify
// needs, and hashes made under earlier cost options still verify after those options change.
std::string AccountEndpoints::hashPassword(const std::string& password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), ctx_.opt.passwordOps,
                        ctx_.opt.passwordMemory) != 0)
    throw Error::io("out of memory while hashing a password");
  return out;
}

// Opens a new session on each call, with one access and one refresh token tied to it. The id may
// be a pending registration's instead of an account's; the scope tells later handlers which. The
// plain tokens leave only in the returned JSON and cannot be read back from storage.
Json AccountEndpoints::issueTokens(const Account& a, const std::string& scope) {
  std::string session = newId(SecureRandom::instance());
  noteRequestAccount(a.id);
  // The session is created before the tokens that refer to it.
  ctx_.storage.createSession(session, a.id, scope, ctx_.nowSeconds());
  std::string access = randomToken(), refresh = randomToken();
  ctx_.storage.addAccessToken(hexHash(access), session,
                              ctx_.nowSeconds() + ctx_.opt.accessTokenSeconds);
  ctx_.storage.addRefreshToken(hexHash(refresh), session,
                               ctx_.nowSeconds() + ctx_.opt.refreshTokenSeconds);
  return Json{{"user", userJson(a)}, {"access_token", access}, {"refresh_token", refresh}};
}

void AccountEndpoints::sendVerification(const Account& a) {
  char code[7];
  snprintf(code, sizeof code, "%06u", randombytes_uniform(1000000));
  std::string link = randomToken();
  // The id is hashed together with the code, so equal digits give different digests for two
  // accounts, and verifyCode must build the same "id:code" text. The link token is hashed alone,
  // which lets verifyLink find its owner without being told the account. Both are stored before
  // the mail goes out, so they work by the time it arrives.
  ctx_.storage.setVerification(a.id, hexHash(a.id + ":" + code), hexHash(link),
                               ctx_.nowSeconds() + ctx_.opt.verificationSeconds);
  mailCode(a.email, code, link);
}

// The counterpart of sendVerification for a registration that waits: code and link are tied to the
// registration's id, so using them confirms this registration and not the unverified account that
// shares its address.
void AccountEndpoints::sendPendingVerification(const PendingRegistration& p) {
  char code[7];
  snprintf(code, sizeof code, "%06u", randombytes_uniform(1000000));
  std::string link = randomToken();
  ctx_.storage.setPendingCode(p.id, hexHash(p.id + ":" + code), hexHash(link),
                              ctx_.nowSeconds() + ctx_.opt.verificationSeconds);
  mailCode(p.email, code, link);
}

void AccountEndpoints::mailCode(const std::string& email, const std::string& code,
                                const std::string& link) {
  std::string url = ctx_.opt.publicUrl + sync::path::kVerifyLink + "?token=" + link;
  // The 24 hours is fixed text, while the real lifetime comes from opt.verificationSeconds; change
  // the two together, here and in forgotPassword.
  ctx_.mailer.send({email, "Your Velnor verification code",
                    "Your Velnor verification code is " + std::string(code) +
                        ".\n\nYou can also verify your address by opening this link:\n" + url +
                        "\n\nThe code and the link expire in 24 hours. If you did not create a "
                        "Velnor account, ignore this message.\n",
                    code});
}

void AccountEndpoints::registerAccount(const httplib::Request& req, httplib::Response& res,
                                       Body& body) {
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string email = normalEmail(requireText(b, "email"));
  std::string password = requireText(b, "password");
  std::optional<std::string> name;
  // A missing name and an explicit null mean the same, no display name; any other type is refused.
  if (const Json* n = field(b, "display_name"); n && !n->is_null()) {
    if (!n->is_string()) throw badRequest("'display_name' must be text");
    name = n->get<std::string>();
    if (name->size() > 200) throw badRequest("The display name is too long");
    checkStoredText(*name, "display_name", 200, "", true);
  }
  const Json* terms = field(b, "terms_accepted");
  if (!terms || !terms->is_boolean()) throw badRequest("'terms_accepted' must be true or false");
  std::string termsVersion = requireText(b, "terms_version");
  checkStoredText(termsVersion, "terms_version", 64, "", true);
  if (!validEmail(email)) throw badRequest("Please enter a valid email address");
  checkNewPassword(password);
  if (!terms->get<bool>() || termsVersion.empty())
    throw badRequest("Please accept the Terms of Service and the Privacy Policy");
  // Comes after the cheap checks, so a mistyped form does not use up the allowance, and before the
  // costly password hash.
  limit(ctx_, "register", req, email);

  // Hash before looking, so a taken address costs the same time as a free one.
  Account a{newId(SecureRandom::instance()),
            email,
            hashPassword(password),
            name,
            termsVersion,
            nowIso(ctx_.clock),
            false};
  // The insert itself decides whether the address is free; looking first would leave a gap in
  // which two requests could both find it free. Should the existing account vanish before the
  // lookup below, nothing is mailed and the reply stays the same.
  if (ctx_.storage.createAccount(a)) {
    sendVerification(a);
  } else if (auto owner = ctx_.storage.accountByEmail(email)) {
    // Answer as for a new address; only the owner hears about it.
    if (owner->emailVerified) {
      ctx_.mailer.send({email, "Someone tried to create a Velnor account with your address",
                        "Someone tried to create a Velnor account with this address, which already "
                        "has one. If it was you, sign in instead. Otherwise you can ignore this "
                        "message; your account is unchanged.\n",
                        ""});
    } else {
      // Whoever registered first may not own the mailbox: this registration waits beside the
      // unverified account and replaces it once its own code comes back.
      PendingRegistration p{
          a.id, a.email, a.passwordHash, a.displayName, a.termsVersion, a.createdAt, "", "", 0, 0};
      // The registration has to be stored first: sendPendingVerification then records the code,
      // link and expiry under p.id, which start out empty here.
      ctx_.storage.addPendingRegistration(p, ctx_.opt.pendingPerAddress);
      sendPendingVerification(p);
    }
  }
  ok(res, nullptr);
}

// Failures slow the pair of account and address that made them, so a stranger's guesses never
// lock the owner out; past the per-account hourly cap every address is slowed, never refused
// for good. The claim is taken before the password is checked, so guesses sent at once wait
// for each other.
void AccountEndpoints::login(const httplib::Request& req, httplib::Response& res, Body& body) {
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string email = normalEmail(requireText(b, "email"));
  std::string password = requireText(b, "password");
  // Longer values cannot belong to an account, given the bounds in validEmail and
  // checkNewPassword, so they get the wrong-password answer without costing a hash.
  if (email.size() > 254 || password.size() > 1024) throw badRequest("Invalid email or password");
  limit(ctx_, "login", req, "");
  const RateLimits& r = ctx_.opt.rateLimits;
  // removeAccountAndItsData finds these rows by the prefix "address|" and by the exact
  // "login-failures|address" key, so a change to either format must be made there as well.
  const std::string pair = email + "|" + clientAddress(ctx_, req);
  const std::string failuresKey = "login-failures|" + email;
  // Counts failures for the address over the past hour from every network address together, unlike
  // the pair's own count.
  bool slowed = ctx_.storage.hits(failuresKey, ctx_.nowSeconds(), 3600) >= r.accountFailuresPerHour;
  int64_t now = ctx_.nowMs();
  AttemptClaim claim =
      ctx_.storage.claimAttempt(pair, now, kClaimHoldMs, slowed ? r.slowedSignInMs : 0);
  if (!claim.allowed) {
    // Rounds up to whole seconds so that a client which obeys is not back too early: 2001 ms gives
    // 3. The minimum of 1 covers a wait that is already over.
    int64_t seconds = std::max<int64_t>(1, (claim.allowedAtMs - now + 999) / 1000);
    res.set_header("Retry-After", std::to_string(seconds));
    throw ApiError{429, "Too many failed sign-ins; please wait " + std::to_string(seconds) +
                            (seconds == 1 ? " second" : " seconds") + " and try again"};
  }

  auto a = ctx_.storage.accountByEmail(email);
  const std::string& hash = a ? a->passwordHash : dummyHash_;
  // The account is tested along with this result below, because the dummy hash has a matching
  // password too and must never sign anyone in.
  bool good = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  // Reported only after the right password, so a stranger cannot learn from this answer that the
  // account exists.
  if (a && good && a->disabled) {
    ctx_.storage.clearAttempts(pair);
    throw ApiError{403, "This account is disabled; please contact the service's operator"};
  }
  if (a && good) {
    ctx_.storage.clearAttempts(pair);
    // An unverified account gets a "verify" session, which verifyCode later exchanges for a full
    // one.
    ok(res, issueTokens(*a, a->emailVerified ? "full" : "verify"));
    return;
  }
  if (a && !a->emailVerified) {
    // Several people may have registered this address with different passwords, so each waiting
    // registration is tried; the one that matches decides whose code the session can confirm.
    for (const PendingRegistration& p : ctx_.storage.pendingRegistrations(email, ctx_.nowSeconds()))
      if (crypto_pwhash_str_verify(p.passwordHash.c_str(), password.data(), password.size()) == 0) {
        ctx_.storage.clearAttempts(pair);
        ok(res, issueTokens(asAccount(p), kPendingScope));
        return;
      }
  }
  int64_t failures = claim.failures + 1;
  int64_t delay = r.failureDelayMs;
  // Doubles the delay for each failure after the first. With a base of 500 ms and a maximum of
  // 30000, the fourth failure waits 4000 ms and the seventh reaches 32000, cut to 30000. Stopping
  // at the maximum also keeps a long run of failures from overflowing.
  for (int64_t i = 1; i < failures && delay < r.failureDelayMaxMs; ++i) delay *= 2;
  delay = std::min(delay, r.failureDelayMaxMs);
  if (slowed) delay = std::max(delay, r.slowedSignInMs);
  // The wait is counted from before the password check, so time spent hashing is part of it.
  ctx_.storage.recordFailure(pair, failures, now + delay);
  ctx_.storage.countHit(failuresKey, ctx_.nowSeconds(), 3600);
  throw badRequest("Invalid email or password");
}

void AccountEndpoints::refresh(const httplib::Request&, httplib::Response& res, Body& body) {
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string token = requireText(b, "refresh_token");
  if (token.size() > kMaxTokenBytes)
    throw badRequest("'refresh_token' is not a token of this service");
  // Anything under 16 bytes skips the lookup and keeps the default state, which has to read as
  // Unknown for the check below to refuse it.
  auto st = token.size() >= 16 ? ctx_.storage.claimRefreshToken(hexHash(token), ctx_.nowMs())
                               : RefreshState{};
  if (st.claim == RefreshClaim::Unknown)
    throw ApiError{401, "The refresh token is invalid or has expired; please sign in again"};
  noteRequestAccount(st.owner.accountId);
  // With a grace of 30000 ms, a token used at 100000 still works at 120000, as when a client lost
  // the first reply, but at 131000 it ends the session.
  if (st.claim == RefreshClaim::AlreadyUsed && ctx_.nowMs() - st.usedAt > ctx_.opt.refreshGraceMs) {
    // A late second use suggests that two parties hold the token. Which of them is the owner
    // cannot be told, so the whole session goes, including tokens already issued in exchange.
    ctx_.storage.revokeSession(st.owner.sessionId);
    ctx_.log("[auth] a refresh token was used again; its session is revoked");
    throw ApiError{401, "This session has ended; please sign in again"};
  }
  std::string access = derivedToken(token, "velnor access"),
              next = derivedToken(token, "velnor refresh");
  // A repeat within the grace period derives the same two tokens, so storage is handed digests it
  // may already hold.
  ctx_.storage.addAccessToken(hexHash(access), st.owner.sessionId,
                              ctx_.nowSeconds() + ctx_.opt.accessTokenSeconds);
  ctx_.storage.addRefreshToken(hexHash(next), st.owner.sessionId,
                               ctx_.nowSeconds() + ctx_.opt.refreshTokenSeconds);
  ok(res, Json{{"access_token", access}, {"refresh_token", next}});
}

void AccountEndpoints::me(const httplib::Request& req, httplib::Response& res, Body&) {
  auto owner = authorize(ctx_, req, false);
  auto a = ctx_.storage.accountById(owner.accountId);
  // The account can be deleted between the authorization and this lookup; a 401 sends the client
  // back to sign-in.
  if (!a) throw ApiError{401, "The access token is invalid or has expired"};
  ok(res, userJson(*a));
}

void AccountEndpoints::verifyCode(const httplib::Request& req, httplib::Response& res, Body& body) {
  // The true admits sessions of limited scope, which are the ones that need this handler.
  auto owner = authorize(ctx_, req, true);
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string code = requireText(b, "code");
  // The code stays text throughout, because the digest was made from the padded form: "000042"
  // read as a number would no longer match.
  bool digits = code.size() == 6;
  for (char c : code) digits = digits && c >= '0' && c <= '9';
  if (!digits) throw badRequest("The code must be six digits");
  limit(ctx_, "verify", req, owner.accountId);
  if (owner.scope == kPendingScope) {
    auto p = ctx_.storage.pendingRegistration(owner.accountId);
    // The attempt count is checked before the code, so once the limit is reached even the right
    // code is refused and a new one is needed. That keeps guessing to a few tries out of a
    // million.
    if (!p || p->expiresAt <= ctx_.nowSeconds() || p->attempts >= ctx_.opt.maxCodeAttempts)
      throw badRequest("This code has expired; please ask for a new one");
    if (p->codeHash != hexHash(p->id + ":" + code)) {
      ctx_.storage.countPendingAttempt(p->id);
      throw badRequest("The verification code is not correct");
    }
    // Fails when another registration for the address was verified first; the right code then no
    // longer helps.
    if (!ctx_.storage.promotePendingRegistration(p->id))
      throw badRequest("This address already has a verified account; please sign in");
  }
  // After a promotion this lookup by the session's owner id works only because the account keeps
  // the registration's id.
  auto a = ctx_.storage.accountById(owner.accountId);
  if (!a) throw ApiError{401, "The access token is invalid or has expired"};
  // An account verified in the meantime, for instance by the mailed link, needs no code check and
  // goes straight to full tokens.
  if (!a->emailVerified) {
    auto v = ctx_.storage.verification(a->id);
    if (!v || v->expiresAt <= ctx_.nowSeconds() || v->attempts >= ctx_.opt.maxCodeAttempts)
      throw badRequest("This code has expired; please ask for a new one");
    if (v->codeHash != hexHash(a->id + ":" + code)) {
      ctx_.storage.countVerifyAttempt(a->id);
      throw badRequest("The verification code is not correct");
    }
    ctx_.storage.markVerified(a->id);
    a->emailVerified = true;
  }
  // The limited session has served its purpose and is replaced by the full one issued next. A
  // session that was already full is left running.
  if (owner.scope != "full") ctx_.storage.revokeSession(owner.sessionId);
  ok(res, issueTokens(*a, "full"));
}

void AccountEndpoints::resend(const httplib::Request& req, httplib::Response& res, Body&) {
  auto owner = authorize(ctx_, req, true);
  limit(ctx_, "resend", req, owner.accountId);
  if (owner.scope == kPendingScope) {
    if (auto p = ctx_.storage.pendingRegistration(owner.accountId)) sendPendingVerification(*p);
  } else if (auto a = ctx_.storage.accountById(owner.accountId); a && !a->emailVerified) {
    sendVerification(*a);
  }
  // The reply is the same when nothing was sent, as for an address that is already verified.
  ok(res, nullptr);
}

void AccountEndpoints::logout(const httplib::Request& req, httplib::Response& res, Body&) {
  auto owner = authorize(ctx_, req, true);
  // Ending the session covers its access and refresh tokens alike, since both are tied to it.
  ctx_.storage.revokeSession(owner.sessionId);
  ok(res, nullptr);
}

// Opened from a mail in a browser, so there is no session to authorize: the token alone is the
// proof. It confirms the address but signs nobody in, which is why the page sends the user back to
// the program.
void AccountEndpoints::verifyLink(const httplib::Request& req, httplib::Response& res, Body&) {
  std::string token = req.get_param_value("token");
  bool verified = false;
  if (!token.empty() && token.size() <= kMaxTokenBytes) {
    int64_t now = ctx_.nowSeconds();
    if (auto id = ctx_.storage.accountByLinkHash(hexHash(token), now)) {
      ctx_.storage.markVerified(*id);
      verified = true;
    } else if (auto pending = ctx_.storage.pendingByLinkHash(hexHash(token), now)) {
      // Promotion can fail although the link was found, and the visitor then gets the "not valid"
      // page with status 400.
      verified = ctx_.storage.promotePendingRegistration(*pending);
    }
  }
  res.status = verified ? 200 : 400;
  res.set_content(verified ? page("Email address verified",
                                  "Your email address is verified. You can return to Velnor and "
                                  "sign in.")
                           : page("Link not valid",
                                  "This verification link is not valid or has expired. Sign in "
                                  "to Velnor to ask for a new code."),
                  "text/html; charset=utf-8");
}

}  // namespace velnor::server

namespace velnor::server {

// Answers alike whether or not the address has an account; only its owner gets a code.
void AccountEndpoints::forgotPassword(const httplib::Request& req, httplib::Response& res,
                                      Body& body) {
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string email = normalEmail(requireText(b, "email"));
  if (!validEmail(email)) throw badRequest("Please enter a valid email address");
  // Spent before the lookup, so known and unknown addresses use up the allowance alike.
  limit(ctx_, "reset", req, email);
  if (auto a = ctx_.storage.accountByEmail(email)) {
    std::string code = sixDigitCode();
    // The ":reset:" part keeps the two kinds of code apart: "id:reset:000042" and "id:000042" have
    // different digests, so a verification code cannot pass as a reset code.
    ctx_.storage.setPasswordReset(a->id, hexHash(a->id + ":reset:" + code),
                                  ctx_.nowSeconds() + ctx_.opt.verificationSeconds);
    ctx_.mailer.send({email, "Your Velnor password reset code",
                      "Your Velnor password reset code is " + code +
                          ".\n\nEnter it in Velnor with your new password. It expires in 24 "
                          "hours. If you did not ask for it, ignore this message; your password "
                          "is unchanged.\n",
                      code});
  }
  ok(res, nullptr);
}

// The code and a new password: every session ends and this device is signed in afresh.
void AccountEndpoints::resetPassword(const httplib::Request& req, httplib::Response& res,
                                     Body& body) {
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string email = normalEmail(requireText(b, "email"));
  std::string code = requireText(b, "code");
  std::string password = requireText(b, "password");
  if (email.size() > 254) throw badRequest(kResetRefused);
  bool digits = code.size() == 6;
  for (char c : code) digits = digits && c >= '0' && c <= '9';
  if (!digits) throw badRequest("The code must be six digits");
  checkNewPassword(password);
  limit(ctx_, "reset-code", req, email);
  // Hashed before looking, so an unknown address costs the same time as a known one.
  std::string hash = hashPassword(password);
  auto a = ctx_.storage.accountByEmail(email);
  // An unknown address becomes a missing reset here, so both fall into the same refusal below.
  auto reset = a ? ctx_.storage.passwordReset(a->id) : std::nullopt;
  if (!reset || reset->expiresAt <= ctx_.nowSeconds() ||
      reset->attempts >= ctx_.opt.maxCodeAttempts)
    throw badRequest(kResetRefused);
  if (reset->codeHash != hexHash(a->id + ":reset:" + code)) {
    ctx_.storage.countResetAttempt(a->id);
    throw badRequest(kResetRefused);
  }
  // The empty session id spares no session, and the true marks the address verified, since the
  // code could only be read in its mailbox. This must come before issueTokens, or the new session
  // would be ended with the old ones.
  ctx_.storage.setPassword(a->id, hash, "", true);
  a->emailVerified = true;
  ok(res, issueTokens(*a, "full"));
}

void AccountEndpoints::changePassword(const httplib::Request& req, httplib::Response& res,
                                      Body& body) {
  auto owner = authorize(ctx_, req, false);
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string current = requireText(b, "current_password");
  std::string next = requireText(b, "new_password");
  if (current.size() > 1024) throw badRequest("The current password is not correct");
  checkNewPassword(next);
  limit(ctx_, "change-password", req, owner.accountId);
  auto a = ctx_.storage.accountById(owner.accountId);
  if (!a) throw ApiError{401, "The access token is invalid or has expired"};
  // An open session is not enough to change the password; the current one must be known too. The
  // limit above bounds how often it can be guessed.
  if (crypto_pwhash_str_verify(a->passwordHash.c_str(), current.data(), current.size()) != 0)
    throw badRequest("The current password is not correct");
  // Passing this session's id keeps the caller signed in while the others end, and the false
  // leaves the verified state as it was.
  ctx_.storage.setPassword(a->id, hashPassword(next), owner.sessionId, false);
  ok(res, nullptr);
}

void AccountEndpoints::logoutEverywhere(const httplib::Request& req, httplib::Response& res,
                                        Body&) {
  auto owner = authorize(ctx_, req, true);
  // The empty id spares no session, so the caller's own ends too and this device must sign in
  // again.
  ctx_.storage.revokeAccountSessions(owner.accountId, "");
  ok(res, nullptr);
}

// The address, typed again, guards against a slip; the service checks it as well as the page.
void AccountEndpoints::deleteAccount(const httplib::Request& req, httplib::Response& res,
                                     Body& body) {
  auto owner = authorize(ctx_, req, false);
  Json b = readBody(body, ctx_.opt.connections.anonymousBodyBytes);
  std::string email = normalEmail(requireText(b, "email"));
  auto a = ctx_.storage.accountById(owner.accountId);
  if (!a) throw ApiError{401, "The access token is invalid or has expired"};
  // A plain comparison is enough because stored addresses went through normalEmail at
  // registration, so differences in ASCII case do not matter.
  if (email != a->email) throw badRequest("The address does not match this account");
  ctx_.storage.deleteAccount(a->id);
  // The log line names neither the address nor the id, so no trace of the deleted account stays in
  // it.
  ctx_.log("[account] an account and everything it held were deleted");
  ok(res, nullptr);
}

}  // namespace velnor::server
