// The production transport against a server on loopback: what makes a request give up.
#include <gtest/gtest.h>

#include "core/net/http_transport.h"
#include "tests/support/loopback_server.h"

namespace velnor::net {
namespace {

using velnor::testing::LoopbackServer;
using velnor::testing::ScriptedReply;

TEST(CurlTransport, AReplyTrickledBelowTheMinimumSpeedGivesUpAsTimedOut) {
  LoopbackServer server;
  // 2 bytes every 50 ms: 40 bytes a second, a reply that would take 20 s to arrive.
  ScriptedReply trickle{200, std::string(800, 'x')};
  trickle.piece = 2;
  trickle.pause = std::chrono::milliseconds(50);
  server.serve("/slow", trickle);
  server.serve("/quick", {200, std::string(800, 'y')});

  HttpRequest request;
  request.url = server.url("/slow");
  request.idleTimeout = std::chrono::milliseconds(1000);
  HttpResult slow = makeCurlTransport()->send(request);
  EXPECT_FALSE(slow.ok());
  EXPECT_EQ(slow.failure, HttpFailure::TimedOut) << slow.message;

  // The same limits let a reply that flows arrive whole.
  request.url = server.url("/quick");
  HttpResult quick = makeCurlTransport()->send(request);
  ASSERT_TRUE(quick.ok()) << quick.message;
  EXPECT_EQ(quick.response->body, std::string(800, 'y'));
}

}  // namespace
}  // namespace velnor::net
