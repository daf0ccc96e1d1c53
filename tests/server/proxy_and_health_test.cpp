// Behind a load balancer: the client's own address from a trusted proxy's X-Forwarded-For (and
// never from anyone else's), so limits and sign-in delays count per writer; and /health, which
// the balancer asks, answering whether the instance reaches its database.
#include "core/base/error.h"
#include "harness.h"
#include "server/client_address.h"
#include "server/options.h"

namespace velnor::server::testing {
namespace {

using namespace std::chrono_literals;

TEST(ClientAddressTest, aTrustedProxysLastHopNamesTheClientAndNothingElseDoes) {
  const std::vector<std::string> trusted = {"127.0.0.5", "2001:db8::a"};
  struct Case {
    const char* what;
    std::string peer;
    std::vector<std::string> forwarded;
    std::string expected;
  };
  const Case cases[] = {
      {"trusted peer", "127.0.0.5", {"203.0.113.7"}, "203.0.113.7"},
      {"a hop the client wrote before the proxy's",
       "127.0.0.5",
       {"6.6.6.6, 203.0.113.7"},
       "203.0.113.7"},
      {"a header the client sent before the proxy's",
       "127.0.0.5",
       {"6.6.6.6", "203.0.113.7"},
       "203.0.113.7"},
      {"IPv6 client, canonical form", "127.0.0.5", {"2001:DB8:0::1"}, "2001:db8::1"},
      {"trusted IPv6 peer", "2001:db8::a", {"203.0.113.7"}, "203.0.113.7"},
      {"trusted peer seen dual-stack", "::ffff:127.0.0.5", {"203.0.113.7"}, "203.0.113.7"},
      {"untrusted peer", "127.0.0.6", {"203.0.113.7"}, "127.0.0.6"},
      {"trusted peer, no header", "127.0.0.5", {}, "127.0.0.5"},
      {"malformed: a word", "127.0.0.5", {"unknown"}, "127.0.0.5"},
      {"malformed: with a port", "127.0.0.5", {"203.0.113.7:443"}, "127.0.0.5"},
      {"malformed: empty last hop", "127.0.0.5", {"203.0.113.7, "}, "127.0.0.5"},
      {"malformed: empty header", "127.0.0.5", {""}, "127.0.0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clientAddress(c.peer, c.forwarded, trusted), c.expected);
  }
  EXPECT_EQ(clientAddress("127.0.0.5", {"203.0.113.7"}, {}), "127.0.0.5");
}

using ProxyAddressTest = EngineTest;

// A sign-in from `peer` carrying X-Forwarded-For: `forwarded`.
int signInVia(Service& s, const std::string& peer, const std::string& forwarded,
              const std::string& email, const std::string& password) {
  RawConnection c(s.port, peer);
  std::string body = Json{{"email", email}, {"password", password}}.dump();
  std::string head =
      "POST /auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "X-Forwarded-For: " +
      forwarded +
      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n";
  if (!c.send(head + body)) return -1;
  return parseReply(c.readToEnd()).status;
}

TEST_P(ProxyAddressTest, limitsAndSignInDelaysCountPerWriterBehindATrustedProxyOnly) {
  ServiceOptions o = testOptions();
  o.trustedProxies = {"127.0.0.5"};
  o.rateLimits.perAddress = 2;
  auto s = makeService(o);
  s->signUp("owner@example.org", "the owner's words");
  const std::string proxy = "127.0.0.5", stranger = "127.0.0.6";

  // A failed sign-in slows that writer only; the owner behind the same proxy is served.
  EXPECT_EQ(signInVia(*s, proxy, "203.0.113.1", "owner@example.org", "guess"), 400);
  EXPECT_EQ(signInVia(*s, proxy, "203.0.113.1", "owner@example.org", "guess"), 429);
  EXPECT_EQ(signInVia(*s, proxy, "203.0.113.2", "owner@example.org", "the owner's words"), 200);
  // The rate limit too: writer 1 has used both attempts of the window, writer 3 none.
  EXPECT_EQ(signInVia(*s, proxy, "203.0.113.1", "other@example.org", "guess"), 429);
  EXPECT_EQ(signInVia(*s, proxy, "203.0.113.3", "other@example.org", "guess"), 400);

  // From a peer that is not trusted, the header changes nothing: both count against the peer.
  EXPECT_EQ(signInVia(*s, stranger, "203.0.113.4", "owner@example.org", "guess"), 400);
  EXPECT_EQ(signInVia(*s, stranger, "203.0.113.5", "owner@example.org", "guess"), 429);
  s->clock.advance(1s);
  EXPECT_EQ(signInVia(*s, stranger, "203.0.113.6", "third@example.org", "guess"), 429);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProxyAddressTest, ::testing::Values("sqlite", "postgres"));

TEST(TrustedProxyOptionTest, isRepeatableCanonicalAndRefusesWhatIsNoAddress) {
  CommandLine c = parseCommandLine(
      {"--trusted-proxy", "127.0.0.5", "--trusted-proxy", "2001:DB8::A", "--db", "sqlite:x"});
  EXPECT_EQ(c.options.trustedProxies, (std::vector<std::string>{"127.0.0.5", "2001:db8::a"}));
  EXPECT_EQ(
      parseCommandLine(configArguments("trusted-proxy = 10.0.0.1\ntrusted-proxy = 10.0.0.2\n"))
          .options.trustedProxies.size(),
      2u);
  EXPECT_THROW(parseCommandLine({"--trusted-proxy", "proxy.example.org"}), Error);
}

using HealthTest = EngineTest;

TEST_P(HealthTest, answersOkWithoutATokenAndStaysOutOfTheLog) {
  ServiceOptions o = testOptions();
  o.rateLimits.perAddress = 1;
  auto s = makeService(o);
  for (int i = 0; i < 3; ++i) {
    Reply r = s->get("/health");
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, Json({{"database", "ok"}}));
  }
  for (const auto& line : s->logLines()) EXPECT_EQ(line.find("/health"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Engines, HealthTest, ::testing::Values("sqlite", "postgres"));

TEST(HealthWithoutDatabaseTest, answers503WhilePostgresIsDownAndServesAgainOnceItIsBack) {
  ThrowawayPostgres pg;
  Service s(pg.url());
  User u = s.signUp("writer@example.org");
  ASSERT_EQ(s.get("/health").status, 200);
  pg.stop();
  Reply down = s.get("/health");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body, Json({{"database", "unreachable"}}));
  EXPECT_EQ(s.get("/sync/pull?device_id=d", u.access).status, 500);
  pg.start();
  // Connections lost with the old server are dropped as they fail, never handed out again.
  EXPECT_EQ(s.get("/health").status, 200);
  EXPECT_EQ(s.get("/auth/me", u.access).status, 200);
  for (const auto& line : s.logLines())
    if (line.find("/health") != std::string::npos) EXPECT_NE(line.find(" 503 "), std::string::npos);
}

}  // namespace
}  // namespace velnor::server::testing
