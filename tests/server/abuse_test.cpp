// The service under abuse: requests past its bounds, slow and idle connections, slow readers,
// bodies without a token, squatted addresses, guessed passwords, and what the sweep removes.
// Each case asserts the bound and that an ordinary client is served meanwhile. On both engines.
#include <atomic>
#include <thread>

#include "core/sync/wire.h"
#include "harness.h"

namespace velnor::server::testing {
namespace {

using AbuseTest = EngineTest;
using namespace std::chrono_literals;

// An ordinary device of `u` pushes a row and reads it back.
void expectServed(Service& s, const User& u) {
  // Counts on across cases and engines, so each call looks for an id of its own, such as
  // ordinary-7, and cannot be satisfied by a row an earlier call pushed.
  static std::atomic<int> n{0};
  std::string id = "ordinary-" + std::to_string(++n);
  Json pushed = s.push(u, "ordinary", change("stories", id, "2026-03-01T00:00:00.000Z"));
  EXPECT_TRUE(pushed["conflicts"].empty()) << pushed.dump();
  bool found = false;
  Json pulled = s.pull(u, "reader");
  // The pull also brings rows of earlier calls, so the new one is searched for among them and not
  // expected at a fixed place.
  for (const auto& c : pulled["changes"]) found = found || c["id"] == id;
  EXPECT_TRUE(found) << pulled.dump().substr(0, 400);
}

Json registration(const std::string& email, const std::string& password,
                  const std::string& terms = "2026-05-24") {
  return {
      {"email", email}, {"password", password}, {"terms_accepted", true}, {"terms_version", terms}};
}

// Gives the body as text, ready for postRaw, with a single change in it; that is why the messages
// about a row name changes[0].
std::string pushOf(const Json& c, const std::string& device = "A") {
  return Json{{"device_id", device}, {"changes", Json::array({c})}}.dump();
}

TEST_P(AbuseTest, requestsPastTheBoundsAreRefusedAndOthersAreServed) {
  auto s = makeService();
  User u = s->signUp("bounds@example.org");
  const std::string at = "2026-01-02T00:00:00.000Z";
  // The length is given because a plain literal would end at the NUL and leave just "a".
  const std::string nul("a\0b", 3);
  // Written as text with as many closing brackets as opening ones. The JSON is well formed, so
  // only its depth can be the reason for the refusal.
  std::string deep =
      R"({"device_id":"A","changes":[{"table":"stories","id":"deep","operation":"insert",)"
      R"("updated_at":"2026-01-02T00:00:00.000Z","data":{"id":"deep","synopsis":)" +
      std::string(50000, '[') + std::string(50000, ']') + "}}]}";
  Json named = registration("named@example.org", "correct horse");
  named["display_name"] = std::string(201, 'n');
  Json nulName = registration("nul@example.org", "correct horse");
  nulName["display_name"] = nul;
  // Starts as a valid change and has one field overwritten, so the refusal can only be about the
  // version.
  Json badVersion = change("stories", "v", at);
  badVersion["updated_at"] = std::string(65, '2');

  // The lengths lie just past the bound where the message names one: 65 characters against 64, 201
  // against 200. The address has 243 characters and the 12 of "@example.org", 255 in all. The
  // sign-in password alone is 17,408 bytes, over the 16,384 accepted.
  struct Case {
    const char* name;
    std::string path;
    std::string body;  // POST when set, GET otherwise
    bool signedIn;
    int status;
    std::string message;
  } cases[] = {
      {"a row holding an array nested 50,000 deep", "/sync/push", deep, true, 400,
       "The request body is nested deeper than 128 levels"},
      {"terms version of 65 characters", "/auth/register",
       registration("t@example.org", "correct horse", std::string(65, 'v')).dump(), false, 400,
       "'terms_version' must be at most 64 characters"},
      {"registration of a megabyte", "/auth/register",
       registration("m@example.org", "correct horse", std::string(1 << 20, 'v')).dump(), false, 413,
       "The request is larger than the service accepts (16384 bytes)"},
      {"display name of 201 characters", "/auth/register", named.dump(), false, 400,
       "The display name is too long"},
      {"display name holding a NUL", "/auth/register", nulName.dump(), false, 400,
       "'display_name' must not hold control characters"},
      {"address of 255 characters", "/auth/register",
       registration(std::string(243, 'e') + "@example.org", "correct horse").dump(), false, 400,
       "Please enter a valid email address"},
      {"device id of 201 characters", "/sync/push",
       pushOf(change("stories", "d", at), std::string(201, 'd')), true, 400,
       "'device_id' must be 1 to 200 characters"},
      {"device id holding a NUL", "/sync/push", pushOf(change("stories", "d", at), nul), true, 400,
       "'device_id' must not hold control characters"},
      {"row id of 201 characters", "/sync/push",
       pushOf(change("stories", std::string(201, 'i'), at)), true, 400,
       "changes[0]: 'id' must be 1 to 200 characters"},
      {"row id holding a NUL", "/sync/push", pushOf(change("stories", nul, at)), true, 400,
       "changes[0]: 'id' must not hold control characters"},
      {"version of 65 characters", "/sync/push", pushOf(badVersion), true, 400,
       "changes[0]: 'updated_at' must be 1 to 64 characters"},
      {"resolve of an id holding a NUL", "/sync/resolve",
       Json{{"device_id", "A"},
            {"resolutions",
             {{{"table", "stories"}, {"id", nul}, {"winner", "server"}, {"cloud_version", at}}}}}
           .dump(),
       true, 400, "resolutions[0]: 'id' must not hold control characters"},
      {"pull for a device id holding a NUL", "/sync/pull?device_id=a%00b", "", true, 400,
       "'device_id' must not hold control characters"},
      {"refresh token of 65 characters", "/auth/refresh",
       Json{{"refresh_token", std::string(65, 'r')}}.dump(), false, 400,
       "'refresh_token' is not a token of this service"},
      {"sign-in of 17 KiB", "/auth/login",
       Json{{"email", "bounds@example.org"}, {"password", std::string(17 * 1024, 'p')}}.dump(),
       false, 413, "The request is larger than the service accepts (16384 bytes)"},
  };
  // Taken after the sign-up, so that a mail sent during that does not count against the cases.
  size_t mails = s->mail.sent().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string token = c.signedIn ? u.access : "";
    Reply r = c.body.empty() ? s->get(c.path, token) : s->postRaw(c.path, c.body, token);
    EXPECT_EQ(r.status, c.status) << r.raw.substr(0, 300);
    EXPECT_EQ(r.error(), c.message);
    expectServed(*s, u);
  }
  // Nothing of the refused requests was stored or mailed.
  EXPECT_EQ(s->mail.sent().size(), mails);
  Json pulled = s->pull(u, "B");
  // rfind with position 0 looks only at the start of the id, so it gives 0 exactly when the id
  // begins with "ordinary-". Any other id would be a row from a refused push.
  for (const auto& c : pulled["changes"])
    EXPECT_EQ(c["id"].get<std::string>().rfind("ordinary-", 0), 0u) << c["id"];
}

// A push is answered 401 from its head alone, before its length matters. A sign-in needs no token,
// so there the announced length is what gets it refused, with 413.
TEST_P(AbuseTest, aBodyIsReadOnlyOnceItsTokenIsChecked) {
  auto s = makeService();
  User u = s->signUp("unread@example.org");
  struct Case {
    const char* name;
    std::string path;
    std::string token;
    int status;
  } cases[] = {
      {"push without a token", "/sync/push", "", 401},
      {"push with a forged token", "/sync/push", "forged", 401},
      {"sign-in", "/auth/login", "", 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 256 MiB announced, one byte sent: the reply comes without the rest.
    RawConnection raw(s->port);
    std::string head = "POST " + c.path +
                       " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                       "Content-Length: 268435456\r\n";
    // An empty token leaves the header out altogether, which is a different case from a header
    // with a wrong token.
    if (!c.token.empty()) head += "Authorization: Bearer " + c.token + "\r\n";
    ASSERT_TRUE(raw.send(head + "\r\n{"));
    Reply r = raw.readReply();
    EXPECT_EQ(r.status, c.status) << r.raw;
    // The rest of the announced body was never read, so the service could not tell where a next
    // request begins. The connection cannot be used again.
    EXPECT_EQ(r.headers["connection"], "close");
    expectServed(*s, u);
  }
}

// Keeps sending one byte of a request head at a time on each connection until the service
// closes it.
struct SlowSender {
  std::vector<std::unique_ptr<RawConnection>> connections;
  // Written only by the sending thread once it runs. The number of false entries always equals
  // open.
  std::vector<bool> closed;
  std::thread thread;
  std::atomic<int> open{0};

  SlowSender(int port, int count, const std::string& head) : closed(count, false) {
    for (int i = 0; i < count; ++i)
      connections.push_back(std::make_unique<RawConnection>(port, "127.0.0.5"));
    // Set before the thread starts, as its loop would end at once on finding 0.
    open = count;
    thread = std::thread([this, head] {
      // Starts over at the end of the text, so the sending never runs dry by itself; it ends when
      // the last connection is closed. One byte per 50 ms is at most 20 bytes a second, so the
      // 8,000 filler characters alone would take 400 seconds.
      for (size_t at = 0; open > 0; at = (at + 1) % head.size()) {
        for (size_t i = 0; i < connections.size(); ++i) {
          if (closed[i]) continue;
          // A failed send is how the thread learns that the service closed the connection. It is
          // then skipped, while the others go on.
          if (!connections[i]->send(std::string_view(head).substr(at, 1))) {
            closed[i] = true;
            --open;
          }
        }
        std::this_thread::sleep_for(50ms);  // the attacker's pace, not a wait of the test
      }
    });
  }
  ~SlowSender() {
    // Waits until the service has closed every connection. The join comes before the members are
    // destroyed, so the thread does not use a connection that is gone.
    if (thread.joinable()) thread.join();
  }
};

TEST_P(AbuseTest, slowRequestHeadsAndBodiesAreCutOffWhileOthersAreServed) {
  ServiceOptions o = testOptions();
  // Fewer workers than the eight slow connections of a case: if each of those held a worker, none
  // would be left for the ordinary client.
  o.workerThreads = 4;
  o.connections.headerSeconds = 1;
  o.connections.bodySeconds = 1;
  o.connections.bodyIdleSeconds = 1;
  // One MiB a second, far above the pace of SlowSender, so a body that keeps trickling is too slow
  // even though it is never quite idle.
  o.connections.bodyMinBytesPerSecond = 1 << 20;
  auto s = makeService(o);
  User u = s->signUp("slow@example.org");
  const std::string longHead =
      "GET /auth/me HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(8000, 'f') + "\r\n";
  const std::string slowBody = "POST /sync/push HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                               u.access + "\r\nContent-Length: 1000000\r\n\r\n";
  // The last case has no token, so its request is refused while the body is still coming. Such a
  // connection must be closed as well and not kept open to take in the rest.
  struct Case {
    const char* name;
    std::string prefix;   // sent at once
    std::string trickle;  // then a byte at a time
  } cases[] = {
      {"request heads a byte at a time", "", longHead},
      {"a body a byte at a time", slowBody, std::string(1000, ' ')},
      {"a refused body a byte at a time",
       "POST /sync/push HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n",
       std::string(1000, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlowSender attack(s->port, 8, c.trickle);
    if (!c.prefix.empty())
      for (auto& conn : attack.connections) ASSERT_TRUE(conn->send(c.prefix));
    expectServed(*s, u);
    // Asked only after the ordinary client was served, so that client had to get through without
    // waiting for this check.
    for (auto& conn : attack.connections) EXPECT_TRUE(conn->closedByService());
  }
}

TEST_P(AbuseTest, idleConnectionsDoNotKeepOthersWaiting) {
  ServiceOptions o = testOptions();
  o.workerThreads = 4;
  // The loop below opens 200 connections, 136 more than this bound. All must connect at first, and
  // all must be closed by the service in the end, those within the bound included.
  o.connections.maxConnections = 64;
  auto s = makeService(o);
  User u = s->signUp("idle@example.org");
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<RawConnection>(s->port, "127.0.0.6"));
    ASSERT_TRUE(idle.back()->connected());
  }
  expectServed(*s, u);
  for (auto& c : idle) EXPECT_TRUE(c->closedByService());
}

TEST_P(AbuseTest, slowReadersOfPullsHoldNoDatabaseConnectionAndAFewAtOncePerAccount) {
  ServiceOptions o = testOptions();
  // More workers than the 20 stalled pulls, so a client left waiting would point to the database
  // connections and not to a lack of threads.
  o.workerThreads = 40;
  o.connections.pullsPerAccount = 4;
  auto s = makeService(o);
  // Five accounts of 8 MB each: 20 stalled pulls, more than the 16 database connections.
  std::vector<User> users;
  Json rows = Json::array();
  // 400 rows of 20,000 characters make a reply of over 8 MB. It has to be too large for the socket
  // buffers, or the service would finish sending and the pull would not stall.
  for (int i = 0; i < 400; ++i)
    rows.push_back(change("stories", "big-" + std::to_string(i), "2026-01-01T00:00:00.000Z",
                          {{"synopsis", std::string(20000, 'x')}}));
  for (int i = 0; i < 5; ++i) {
    users.push_back(s->signUp("reader" + std::to_string(i) + "@example.org"));
    s->push(users.back(), "writer", rows);
  }
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (const User& u : users)
    for (int i = 0; i < 4; ++i) {
      stalled.push_back(std::make_unique<RawConnection>(s->port, "127.0.0.7", 4096));
      ASSERT_TRUE(stalled.back()->send("GET /sync/pull?device_id=d" + std::to_string(i) +
                                       " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + u.access +
                                       "\r\n\r\n"));
    }
  // Every stalled pull has begun its reply (so holds its place) and reads no further.
  for (auto& c : stalled) ASSERT_TRUE(c->replyBegun());
  // A new account has all its own places free, so only something shared with the stalled pulls
  // could hold it up.
  User other = s->signUp("other@example.org");
  expectServed(*s, other);
  // The four stalled pulls of the first account fill its places. A different device id does not
  // help, as the bound is per account.
  Reply fifth = s->get("/sync/pull?device_id=e", users[0].access);
  EXPECT_EQ(fifth.status, 429);
  EXPECT_EQ(fifth.error(), "Too many pulls of this account at once; please try again shortly");
  stalled.clear();
  // Once the readers went away their places are free again.
  int status = 429;
  // The service needs a moment to notice that the readers left, so a 429 is tried again, up to 500
  // times 10 ms apart, about five seconds of waiting. Any other status ends the loop at once and
  // is judged below.
  for (int i = 0; i < 500 && status == 429; ++i) {
    std::this_thread::sleep_for(10ms);
    status = s->get("/sync/pull?device_id=e", users[0].access).status;
  }
  EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, AbuseTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
