#include "harness.h"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <filesystem>

#include "core/sync/wire.h"

namespace velnor::server::testing {

std::string RecordingMailer::lastCode(const std::string& to) {
  std::lock_guard g(m_);
  for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
    if (it->to == to && !it->code.empty()) return it->code;
  return "";
}

std::string RecordingMailer::lastLink(const std::string& to) {
  std::lock_guard g(m_);
  for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
    if (it->to != to) continue;
    auto at = it->body.find("/auth/verify-email?token=");
    if (at == std::string::npos) continue;
    auto end = it->body.find('\n', at);
    return it->body.substr(at, end - at);
  }
  return "";
}

std::string Reply::error() const {
  if (!body.is_object() || !body.contains("error")) return "";
  return body["error"].value("message", "");
}

ServiceOptions testOptions() {
  ServiceOptions o;
  o.passwordOps = crypto_pwhash_OPSLIMIT_MIN;
  o.passwordMemory = crypto_pwhash_MEMLIMIT_MIN;
  o.rateLimits.perAddress = 100000;
  o.rateLimits.perAccount = 100000;
  o.workerThreads = 16;
  return o;
}

Service::Service(std::string dbUrl, ServiceOptions options)
    : clock(std::chrono::system_clock::now()), dbUrl_(std::move(dbUrl)), options_(options) {
  start();
}

Service::~Service() {
  stop();
}

void Service::start() {
  storage = openStorage(dbUrl_);
  ServerEndpoint e;
  e.host = "127.0.0.1";
  e.port = 0;
  server_ = std::make_unique<SyncServer>(e, *storage, mail, clock, options_,
                                         [this](const std::string& line) {
                                           std::lock_guard g(logMutex_);
                                           log_.push_back(line);
                                         });
  port = server_->bind();
  thread_ = std::thread([this] { server_->run(); });
}

void Service::stop() {
  if (!server_) return;
  server_->stop();
  thread_.join();
  server_.reset();
  storage.reset();
}

void Service::restart() {
  stop();
  start();
}

std::vector<std::string> Service::logLines() {
  std::lock_guard g(logMutex_);
  return log_;
}

namespace {

Reply toReply(const httplib::Result& r) {
  Reply out;
  if (!r) {
    out.status = -1;
    return out;
  }
  out.status = r->status;
  out.raw = r->body;
  for (const auto& [name, value] : r->headers) {
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out.headers[lower] = value;
  }
  out.body = Json::parse(r->body, nullptr, false);
  return out;
}

httplib::Headers auth(const std::string& token) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  return h;
}

}  // namespace

Reply Service::post(const std::string& path, const Json& body, const std::string& token) {
  return postRaw(path, body.dump(), token);
}

Reply Service::postRaw(const std::string& path, const std::string& body, const std::string& token) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  return toReply(c.Post(path.c_str(), auth(token), body, "application/json"));
}

Reply Service::get(const std::string& path, const std::string& token) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  return toReply(c.Get(path.c_str(), auth(token)));
}

User Service::signUp(const std::string& email, const std::string& password) {
  Reply r = post("/auth/register", {{"email", email},
                                    {"password", password},
                                    {"terms_accepted", true},
                                    {"terms_version", "2026-05-24"}});
  EXPECT_TRUE(r.success()) << r.raw;
  Reply login = post("/auth/login", {{"email", email}, {"password", password}});
  EXPECT_TRUE(login.success()) << login.raw;
  std::string verifyToken = login.body["data"].value("access_token", "");
  Reply v = post("/auth/verify-email-code", {{"code", mail.lastCode(email)}}, verifyToken);
  EXPECT_TRUE(v.success()) << v.raw;
  User u;
  u.email = email;
  if (v.success()) {
    u.id = v.body["data"]["user"]["id"];
    u.access = v.body["data"]["access_token"];
    u.refresh = v.body["data"]["refresh_token"];
  }
  return u;
}

Json Service::push(const User& u, const std::string& device, const Json& changes) {
  // A braced single change arrives here as the object itself.
  Json list = changes.is_array() ? changes : Json::array({changes});
  Reply r = post("/sync/push", {{"device_id", device}, {"changes", list}}, u.access);
  EXPECT_EQ(r.status, 200) << r.raw;
  EXPECT_TRUE(r.success()) << r.raw;
  return r.success() ? r.body["data"] : Json();
}

Json Service::pull(const User& u, const std::string& device, const std::string& since) {
  Reply r = get("/sync/pull?device_id=" + sync::percentEncode(device) +
                    "&since=" + sync::percentEncode(since),
                u.access);
  EXPECT_EQ(r.status, 200) << r.raw.substr(0, 300);
  EXPECT_TRUE(r.success()) << r.raw.substr(0, 300);
  return r.success() ? r.body["data"] : Json();
}

Json change(const std::string& table, const std::string& id, const std::string& updatedAt,
            Json fields, const Json& serverUpdatedAt, const Json& deletedAt) {
  Json data = {{"id", id}};
  for (auto& [k, v] : fields.items()) data[k] = v;
  data["updated_at"] = updatedAt;
  data["deleted_at"] = deletedAt;
  data["sync_status"] = "pending_push";
  data["server_updated_at"] = serverUpdatedAt;
  std::string op = sync::pushedOperation(!deletedAt.is_null(), !serverUpdatedAt.is_null());
  return {
      {"table", table}, {"operation", op}, {"id", id}, {"data", data}, {"updated_at", updatedAt}};
}

std::string EngineTest::freshDb() {
  static std::atomic<int> counter{0};
  int n = ++counter;
  if (GetParam() == "postgres") return postgres().freshSchema("t" + std::to_string(n));
  std::string dir = std::filesystem::temp_directory_path() /
                    ("velnor-server-test-" + std::to_string(getpid()) + "-" + std::to_string(n));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return "sqlite:" + dir + "/sync.db";
}

}  // namespace velnor::server::testing
