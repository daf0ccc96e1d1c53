#pragma once
// One service instance on 127.0.0.1 for a test, over SQLite or the shared throwaway PostgreSQL,
// with a recording mailer, a fake clock and captured log lines, and a small JSON client.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "core/base/clock.h"
#include "core/base/json.h"
#include "server/service.h"
#include "throwaway_postgres.h"

namespace velnor::server::testing {

// The cluster shared by every test of the run; started by main before the tests.
ThrowawayPostgres& postgres();

class RecordingMailer : public Mailer {
 public:
  void send(const MailMessage& m) override {
    std::lock_guard g(m_);
    sent_.push_back(m);
  }
  std::vector<MailMessage> sent() {
    std::lock_guard g(m_);
    return sent_;
  }
  // The last code mailed to `to`; empty when none.
  std::string lastCode(const std::string& to);
  std::string lastLink(const std::string& to);

 private:
  std::mutex m_;
  std::vector<MailMessage> sent_;
};

struct Reply {
  int status = 0;
  Json body;
  std::string raw;
  std::map<std::string, std::string> headers;  // names in lower case
  bool success() const { return body.is_object() && body.value("success", false) == true; }
  std::string error() const;
};

struct User {
  std::string id;
  std::string email;
  std::string access;
  std::string refresh;
};

// Options every test starts from: cheap password hashing, generous limits.
ServiceOptions testOptions();

// A connection of the test's own, from any loopback address (127.x.x.x), for requests written by
// hand: slow, idle, unread or from another network address.
class RawConnection {
 public:
  // `receiveBuffer` > 0 shrinks the socket's receive buffer, for a reader that stalls the reply.
  RawConnection(int port, const std::string& from = "127.0.0.1", int receiveBuffer = 0);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  // False once the service closed the connection.
  bool send(std::string_view bytes);
  // Everything the service sends until it closes the connection.
  std::string readToEnd();
  // One reply with a Content-Length, read as far as its end.
  Reply readReply();
  // Waits for the service to close the connection (a minute at most, as a safety net) and
  // tells whether it did.
  bool closedByService();
  // Waits for the first byte of a reply (a minute at most) without reading it.
  bool replyBegun();
  bool connected() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A reply read by hand: status line, headers, body.
Reply parseReply(const std::string& raw);
// `method` `path` with a JSON body (when not empty) and a bearer token (when given), sent on a
// connection of its own from `from`, which the request asks to close.
Reply requestFrom(int port, const std::string& from, const std::string& method,
                  const std::string& path, const std::string& body = "",
                  const std::string& token = "");

class Service {
 public:
  Service(std::string dbUrl, ServiceOptions options = testOptions());
  ~Service();

  Reply post(const std::string& path, const Json& body, const std::string& token = "");
  Reply postRaw(const std::string& path, const std::string& body, const std::string& token = "");
  Reply get(const std::string& path, const std::string& token = "");
  // A POST from another loopback address (127.x.x.x).
  Reply postFrom(const std::string& from, const std::string& path, const Json& body,
                 const std::string& token = "") {
    return requestFrom(port, from, "POST", path, body.dump(), token);
  }
  // Registers, verifies by code and returns a fully signed-in user.
  User signUp(const std::string& email, const std::string& password = "correct horse battery");
  // Pushes `changes` from `device` and returns the reply's data (asserts success).
  Json push(const User& u, const std::string& device, const Json& changes);
  // Pulls from `since` and returns the reply's data (asserts success).
  Json pull(const User& u, const std::string& device,
            const std::string& since = "1970-01-01T00:00:00.000Z");
  // Stops the instance and starts a new one on the same database.
  void restart();
  std::vector<std::string> logLines();

  FakeClock clock;
  RecordingMailer mail;
  std::unique_ptr<Storage> storage;
  int port = 0;

 private:
  void start();
  void stop();

  std::string dbUrl_;
  ServiceOptions options_;
  std::unique_ptr<SyncServer> server_;
  std::thread thread_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// A pushed change built the way the application builds it from a local row: the operation
// follows from `deleted_at` and `server_updated_at` (sync::pushedOperation).
Json change(const std::string& table, const std::string& id, const std::string& updatedAt,
            Json fields = Json::object(), const Json& serverUpdatedAt = nullptr,
            const Json& deletedAt = nullptr);

// Runs each storage test on both engines.
class EngineTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A database of its own for this test.
  std::string freshDb();
  std::unique_ptr<Service> makeService(ServiceOptions options = testOptions()) {
    return std::make_unique<Service>(freshDb(), options);
  }

 private:
  std::string tmp_;
};

}  // namespace velnor::server::testing
