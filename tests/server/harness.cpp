/*
 * Runs a SyncServer inside the test process on a loopback port and talks to it over real HTTP.
 * Service owns the storage, the server and the thread it runs on; its request helpers open a new
 * connection per call and turn the result into a Reply. signUp builds on them to produce a
 * verified account, taking the code from the recorded mail. RawConnection works at socket level,
 * for tests that need control over bytes, timing or the client's address. Mails and log lines are
 * shared with the server's threads and are read under a lock.
 */
#include "harness.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "core/sync/wire.h"

namespace velnor::server::testing {

// Searches from the newest mail back, so after a resend the latest code is returned. Mails without
// a code, such as the notice to an address's owner, are passed over. The address must match
// exactly, including case.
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
    // The link runs to the end of its line. If no line break follows, end is npos and substr
    // simply takes the rest of the body.
    auto end = it->body.find('\n', at);
    return it->body.substr(at, end - at);
  }
  return "";
}

// Returns an empty text for a reply without an error, and also for one whose body is not a JSON
// object, such as a page.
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
  // Port 0 lets the system pick a free one, so services can run side by side. bind returns the
  // port chosen, and it is stored before the thread starts, so it is known when start returns.
  e.port = 0;
  server_ = std::make_unique<SyncServer>(e, *storage, mail, clock, options_,
                                         [this](const std::string& line) {
                                           // Lines arrive from the server's threads while a test
                                           // may be reading the log.
                                           std::lock_guard g(logMutex_);
                                           log_.push_back(line);
                                         });
  port = server_->bind();
  thread_ = std::thread([this] { server_->run(); });
}

void Service::stop() {
  // A test may have stopped the service before the destructor does so again; joining the thread a
  // second time would throw.
  if (!server_) return;
  // The order matters: stop makes run return, join waits for that, and the storage goes last
  // because the server works on it by reference.
  server_->stop();
  thread_.join();
  server_.reset();
  storage.reset();
}

// The new server gets the same database, clock, mails and options, and the log goes on. The port
// can differ, so it must be read again after a restart.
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
  // No HTTP reply came at all, for example because the connection was refused or timed out. -1
  // keeps this apart from any real status.
  if (!r) {
    out.status = -1;
    return out;
  }
  out.status = r->status;
  out.raw = r->body;
  for (const auto& [name, value] : r->headers) {
    // Header names are case-insensitive, so they are stored in lower case and looked up that way.
    // A repeated header keeps its last value.
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out.headers[lower] = value;
  }
  // Parsing without exceptions: a body that is not JSON gives a discarded value, and its text can
  // still be read from raw.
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
  // Bounds the wait for an answer that never comes, so the test fails with status -1 instead of
  // hanging.
  c.set_read_timeout(120, 0);
  return toReply(c.Post(path.c_str(), auth(token), body, "application/json"));
}

Reply Service::get(const std::string& path, const std::string& token) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  return toReply(c.Get(path.c_str(), auth(token)));
}

// Registers, signs in to get the limited token, then verifies with the mailed code, which yields
// the full session. The address should be in lower case, as lastCode compares it exactly.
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
  // After a failure the test goes on with a user whose id and tokens are empty; the expectation
  // above has already recorded the cause.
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
  // Both values go into a query string, so characters with a meaning in a URL must be encoded.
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
  // Set after the caller's fields, so these bookkeeping values win over a field of the same name.
  data["updated_at"] = updatedAt;
  data["deleted_at"] = deletedAt;
  data["sync_status"] = "pending_push";
  data["server_updated_at"] = serverUpdatedAt;
  // The operation follows from two facts: whether the row is deleted, and whether it has a server
  // time, meaning the server already knows it.
  std::string op = sync::pushedOperation(!deletedAt.is_null(), !serverUpdatedAt.is_null());
  return {
      {"table", table}, {"operation", op}, {"id", id}, {"data", data}, {"updated_at", updatedAt}};
}

RawConnection::RawConnection(int port, const std::string& from, int receiveBuffer) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  // Must happen before connect, since the size affects the window agreed on there. A small buffer
  // lets a test act as a slow reader.
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // After 60 seconds without data recv fails, so no read here can block forever.
  timeval safety{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The kernel may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error; the signal would end the test process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Returns once the service closes, but also on an error or timeout, with whatever has arrived by
// then.
std::string RawConnection::readToEnd() {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

Reply RawConnection::readReply() {
  std::string got;
  char buf[65536];
  for (;;) {
    auto headEnd = got.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      Reply head = parseReply(got.substr(0, headEnd + 4));
      size_t length = std::stoul(
          head.headers.count("content-length") ? head.headers["content-length"] : std::string("0"));
      // Stops at the end of the body without waiting for a close, so the connection can be reused.
      // With a 100-byte head and a content length of 20, it returns at 120 bytes. Bytes beyond
      // that are dropped, so send the next request after reading.
      if (got.size() >= headEnd + 4 + length)
        return parseReply(got.substr(0, headEnd + 4 + length));
    }
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return parseReply(got);
    got.append(buf, static_cast<size_t>(n));
  }
}

bool RawConnection::closedByService() {
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n == 0) return true;
    // A reset counts as closed too. A timeout does not: the connection was still open after 60
    // seconds of silence.
    if (n < 0) return errno == ECONNRESET || errno == EPIPE;
  }
}

bool RawConnection::replyBegun() {
  char b;
  // Waits for the first byte but leaves it in the socket, so readReply still sees the whole reply.
  return ::recv(fd_, &b, 1, MSG_PEEK) == 1;
}

Reply parseReply(const std::string& raw) {
  Reply out;
  auto headEnd = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) {
    out.status = -1;
    out.raw = raw;
    return out;
  }
  // In "HTTP/1.1 200 OK" the status is the three characters from position 9.
  out.status = std::stoi(raw.substr(9, 3));
  size_t at = raw.find("\r\n") + 2;
  while (at < headEnd) {
    size_t end = raw.find("\r\n", at);
    std::string line = raw.substr(at, end - at);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      out.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    at = end + 2;
  }
  out.raw = raw.substr(headEnd + 4);
  out.body = Json::parse(out.raw, nullptr, false);
  return out;
}

Reply requestFrom(int port, const std::string& from, const std::string& method,
                  const std::string& path, const std::string& body, const std::string& token) {
  RawConnection c(port, from);
  // Asking the service to close the connection is what lets readToEnd return without running into
  // its timeout.
  std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  if (method == "POST")
    head +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (!c.send(head + "\r\n" + body)) return Reply{-1, {}, "", {}};
  return parseReply(c.readToEnd());
}

std::string EngineTest::freshDb() {
  // Shared by all tests of the process, so no two get the same number. For SQLite the process id
  // in the path keeps parallel runs apart, and remove_all clears what an earlier process with the
  // same id left.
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
