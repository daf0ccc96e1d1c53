// The sync service client against scripted replies: envelope, headers, the pull query, the one
// refresh-and-retry on 401, and failures told apart.
#include "core/sync/sync_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/base/error.h"
#include "core/net/scripted_transport.h"

namespace velnor::sync {
namespace {

using net::HttpRequest;
using net::ScriptedTransport;

// Returns the first header whose name matches exactly, letter case included. An absent header
// gives nullopt rather than an empty string, so a test can tell "not sent" from "sent empty".
std::optional<std::string> header(const HttpRequest& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return std::nullopt;
}

struct Fixture {
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::optional<std::string> token;
  SyncClient client{transport, "https://sync.example/", [this] { return token; }};
};

TEST(SyncClient, EnvelopeDecidesWhateverTheStatus) {
  struct Case {
    int status;
    std::string body;
    std::string expectData;   // compact JSON of data, when it succeeds
    std::string expectError;  // message, when it fails
    // The default suits replies that parse but do not carry `success` as the boolean true. Replies
    // that cannot be read name Format in their own case.
    Error::Kind kind = Error::Kind::Permission;
  };
  // The first two cases cross status and envelope: a 500 with success true yields its data, a 200
  // with success false fails. The string "yes" is not the boolean true, so it fails too, and a
  // failure that brings no message gets "Request failed".
  std::vector<Case> cases = {
      {500, R"({"success":true,"data":{"n":1}})", R"({"n":1})", ""},
      {200, R"({"success":false,"error":{"message":"Nope"}})", "", "Nope"},
      {200, R"({"success":false})", "", "Request failed"},
      {200, R"({"success":"yes","data":1})", "", "Request failed"},
      {502, "<html><body>Bad gateway</body></html>", "", "", Error::Kind::Format},
      // A number too large for any C++ type is a reply that cannot be read, like any other.
      {200, R"({"success":true,"data":777277e16666666})", "", "", Error::Kind::Format},
      {201, R"({"success":true})", "null", ""},
      // Nested past the limit: refused before it is built, never a crash.
      {200,
       R"({"success":true,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "",
       "The service's reply is nested deeper than 128 levels", Error::Kind::Format},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.transport->setResponder(
        [&](const HttpRequest&) { return ScriptedTransport::reply(c.status, c.body); });
    SCOPED_TRACE(c.body);
    // An empty expectData marks a case that must fail. That cannot clash with a success, because
    // even a reply without data comes back as a null Json, which dumps to "null".
    if (!c.expectData.empty()) {
      EXPECT_EQ(f.client.request("GET", "/x").dump(), c.expectData);
    } else {
      try {
        f.client.request("GET", "/x");
        ADD_FAILURE() << "expected a failure";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), c.kind);
        // Where the case gives no message only the kind is checked, which leaves the wording of
        // parse errors free to change.
        if (!c.expectError.empty()) EXPECT_EQ(std::string(e.what()), c.expectError);
      }
    }
  }
}

TEST(SyncClient, TransportFailuresAreNetworkErrors) {
  Fixture f;
  f.transport->setResponder(
      [](const HttpRequest&) { return ScriptedTransport::unreachable("refused"); });
  try {
    f.client.pull("dev", kEpochCheckpoint);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Network);
  }
}

// Requests are recorded in the order of the calls and checked by position further down, so a call
// added or moved here shifts the indexes of the checks after it.
TEST(SyncClient, HeadersAndBodiesPerOperation) {
  Fixture f;
  f.transport->setResponder([](const HttpRequest& r) {
    if (r.url.find("/sync/pull") != std::string::npos)
      return ScriptedTransport::reply(200,
                                      R"({"success":true,"data":{"changes":[],"checkpoint":"c"}})");
    if (r.url.find("/auth/login") != std::string::npos)
      return ScriptedTransport::reply(
          200,
          R"({"success":true,"data":{"user":{"id":"u"},"access_token":"a","refresh_token":"r"}})");
    return ScriptedTransport::reply(200, R"({"success":true,"data":{"conflicts":[]}})");
  });
  f.client.resendVerification();  // no token: no Authorization at all
  f.token = "";
  f.client.getMe();  // empty token: still none
  f.token = "tok";
  f.client.pull("dev1", kEpochCheckpoint);
  f.client.registerAccount("a@b.c", "pw", "");
  f.client.registerAccount("a@b.c", "pw", "Ann");
  // The two resolutions differ in the winner and in whether the service's row has a
  // server_updated_at: r1 keeps the server's row, which has "v7"; r2 keeps the local one against a
  // row without that field.
  f.client.resolve("dev1",
                   {{"r1", "scenes", "server", Json{{"x", 1}}, Json{{"server_updated_at", "v7"}}},
                    {"r2", "scenes", "local", Json{{"x", 1}}, Json{{"y", 2}}}},
                   "1.2.3");

  auto reqs = f.transport->requests();
  // Stops the test on a wrong count, since the checks below index up to reqs[5].
  ASSERT_EQ(reqs.size(), 6u);
  // resend and both GETs: no body, no Content-Type.
  for (int i : {0, 1, 2}) {
    EXPECT_FALSE(reqs[i].body.has_value()) << i;
    EXPECT_FALSE(header(reqs[i], "Content-Type")) << i;
  }
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].url, "https://sync.example/auth/resend-verification");
  EXPECT_FALSE(header(reqs[0], "Authorization"));
  EXPECT_FALSE(header(reqs[1], "Authorization"));
  EXPECT_EQ(header(reqs[2], "Authorization"), "Bearer tok");
  // The one header is Authorization, so a GET with a token carries nothing else.
  EXPECT_EQ(reqs[2].headers.size(), 1u);
  // The base address was given with a trailing slash and the path still has a single one. The
  // colons of the checkpoint are percent-encoded in the query.
  EXPECT_EQ(reqs[2].url,
            "https://sync.example/sync/pull?device_id=dev1&since=1970-01-01T00%3A00%3A00.000Z");

  // An empty display name is left out of the body rather than sent as an empty string; the next
  // registration, with "Ann", does send the field.
  Json anonymous = Json::parse(*reqs[3].body);
  EXPECT_FALSE(anonymous.contains("display_name"));
  EXPECT_EQ(anonymous["terms_accepted"], true);
  EXPECT_EQ(anonymous["terms_version"], "2026-05-24");
  EXPECT_EQ(header(reqs[3], "Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(*reqs[4].body)["display_name"], "Ann");

  Json resolve = Json::parse(*reqs[5].body);
  EXPECT_EQ(resolve["device_id"], "dev1");
  EXPECT_EQ(resolve["client_version"], "1.2.3");
  Json resolutions = resolve["resolutions"];
  // When the server's row wins there is no data to send, only the version that was settled on.
  // When the local row wins its data goes along, and a server row without server_updated_at gives
  // an empty cloud_version.
  EXPECT_FALSE(resolutions[0].contains("data"));
  EXPECT_EQ(resolutions[0]["cloud_version"], "v7");
  EXPECT_EQ(resolutions[1]["data"], (Json{{"x", 1}}));
  EXPECT_EQ(resolutions[1]["cloud_version"], "");
}

// `given` is the checkpoint in the service's reply and `used` is what pull hands on. 256
// characters are kept and 257 are not; a space, an ampersand or an empty string also falls back to
// the epoch, so the next pull starts over instead of failing.
TEST(SyncClient, ACheckpointThatCannotGoIntoAnAddressMeansTheBeginning) {
  struct Case {
    std::string given;
    std::string used;
  } cases[] = {
      {"2026-01-02T03:04:05.678Z", "2026-01-02T03:04:05.678Z"},
      {"epoch:42_a.b-c", "epoch:42_a.b-c"},
      {std::string(256, 'a'), std::string(256, 'a')},
      {std::string(257, 'a'), kEpochCheckpoint},
      {std::string(20 * 1024 * 1024, '7'), kEpochCheckpoint},
      {"2026 01 02", kEpochCheckpoint},
      {"a&since=b", kEpochCheckpoint},
      {"", kEpochCheckpoint},
  };
  for (const auto& c : cases) {
    // The trace is cut to 40 characters because one case is 20 MiB long.
    SCOPED_TRACE(c.given.substr(0, 40));
    Fixture f;
    Json reply = {{"success", true},
                  {"data", {{"changes", Json::array()}, {"checkpoint", c.given}}}};
    f.transport->setResponder(
        [&](const HttpRequest&) { return ScriptedTransport::reply(200, reply.dump()); });
    EXPECT_EQ(f.client.pull("dev", kEpochCheckpoint).checkpoint, c.used);
  }
}

TEST(SyncClient, PullFollowsPagesUntilOneSaysNoMoreFollow) {
  // Pages keyed by the checkpoint asked from; "p2" repeats its own checkpoint, which ends the
  // pull as no more would (a page that does not move on would only come again).
  const std::map<std::string, std::string> pages = {
      {kEpochCheckpoint, R"({"changes":[{"table":"scenes","operation":"update","id":"a",)"
                         R"("data":{}}],"checkpoint":"p1","more":true})"},
      {"p1", R"({"changes":[{"table":"scenes","operation":"update","id":"b","data":{}}],)"
             R"("checkpoint":"p2","more":true})"},
      {"p2", R"({"changes":[{"table":"scenes","operation":"update","id":"c","data":{}}],)"
             R"("checkpoint":"p2","more":true})"},
  };
  Fixture f;
  f.transport->setResponder([&](const HttpRequest& r) {
    // `since` is the last parameter of the address, so all that follows "since=" (six characters)
    // is the encoded checkpoint. The page keys are encoded for the comparison because the epoch
    // contains colons.
    std::string since = r.url.substr(r.url.find("since=") + 6);
    for (const auto& [from, page] : pages)
      if (percentEncode(from) == since)
        return ScriptedTransport::reply(200, R"({"success":true,"data":)" + page + "}");
    // A checkpoint that no page is keyed by gets a refusal, so a wrong step between pages fails
    // the test instead of ending the pull quietly.
    return ScriptedTransport::reply(404, R"({"success":false})");
  });
  PullResult r = f.client.pull("dev", kEpochCheckpoint);
  std::vector<std::string> ids;
  for (const auto& c : r.changes) ids.push_back(c.id);
  // The walk is epoch to p1 (a), p1 to p2 (b), then p2 to p2 (c). The page that repeats its
  // checkpoint still contributes its change, and no fourth request follows.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(r.checkpoint, "p2");
  EXPECT_EQ(f.transport->requests().size(), 3u);
}

TEST(SyncClient, PullRefusesAReplyAbove512MiB) {
  Fixture f;
  // The transport stops a reply past the request's bound; this one announces 600 MiB.
  f.transport->setResponder([](const HttpRequest& r) {
    // Plays the transport's part: a bound that is set and lies under 600 MiB gives TooLarge. With
    // no bound (0) or a higher one the reply succeeds, and the test then fails at "expected a
    // refusal".
    if (r.maxResponseBytes != 0 && r.maxResponseBytes < (std::uint64_t(600) << 20)) {
      net::HttpResult tooLarge;
      tooLarge.failure = net::HttpFailure::TooLarge;
      tooLarge.message = "The reply is too large";
      return tooLarge;
    }
    return ScriptedTransport::reply(200,
                                    R"({"success":true,"data":{"changes":[],"checkpoint":"c"}})");
  });
  try {
    f.client.pull("dev", kEpochCheckpoint);
    ADD_FAILURE() << "expected a refusal";
  } catch (const Error& e) {
    // TooLarge is told apart from an unreachable service, which is a Network error.
    EXPECT_EQ(e.kind(), Error::Kind::Format);
    EXPECT_EQ(std::string(e.what()),
              "The sync service sent a pull reply larger than 512 MiB; it was refused");
  }
  EXPECT_EQ(f.transport->requests().at(0).maxResponseBytes, kMaxPullReplyBytes);
}

TEST(SyncClient, PercentEncodingOfQueryValues) {
  EXPECT_EQ(percentEncode("2024-01-01T10:00:00.000Z"), "2024-01-01T10%3A00%3A00.000Z");
  // The é becomes two escapes because its two UTF-8 bytes are encoded one by one. The marks in the
  // next check stay as they are, as in JavaScript's encodeURIComponent.
  EXPECT_EQ(percentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(percentEncode("-_.!~*'()"), "-_.!~*'()");
}

TEST(SyncClient, A401IsRefreshedAndRetriedExactlyOnce) {
  auto transport = std::make_shared<ScriptedTransport>();
  std::string token = "old";
  int refreshes = 0;
  // The third argument supplies the current token, the fourth renews it after a 401. The renewal
  // updates the shared `token` as well as returning it, so both ways of reading it give "new".
  SyncClient client(
      transport, "https://s", [&] { return std::optional<std::string>(token); },
      [&]() -> std::optional<std::string> {
        ++refreshes;
        token = "new";
        return token;
      });
  // Even the retry gets a 401, so a client that refreshed on each one would never stop. The
  // expected course is old token, 401, one refresh, new token, 401, then the service's message as
  // the error.
  transport->setResponder([](const HttpRequest&) {
    return ScriptedTransport::reply(401, R"({"success":false,"error":{"message":"Expired"}})");
  });
  try {
    client.getMe();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Expired");
  }
  auto reqs = transport->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(header(reqs[0], "Authorization"), "Bearer old");
  EXPECT_EQ(header(reqs[1], "Authorization"), "Bearer new");

  // A sign-in client has no refresh: its 401 is final, with the service's message.
  auto t2 = std::make_shared<ScriptedTransport>([](const HttpRequest&) {
    return ScriptedTransport::reply(401,
                                    R"({"success":false,"error":{"message":"Wrong password"}})");
  });
  SyncClient signIn(t2, "https://s", [] { return std::optional<std::string>(); });
  EXPECT_THROW(signIn.login("a@b.c", "x"), Error);
  EXPECT_EQ(t2->requests().size(), 1u);
}

// Unlike the envelope of other requests, the status counts here: a complete body under 401 or 500
// yields nothing, while 200 and 204 are accepted. Both tokens must be present as strings, so a
// missing or numeric refresh token discards the access token too.
TEST(SyncClient, ARefreshReplyYieldsTokensOnlyWhenWhole) {
  const std::string good = R"({"success":true,"data":{"access_token":"a2","refresh_token":"r2"}})";
  struct Case {
    int status;
    std::string body;
    bool renewed;
  } cases[] = {
      {200, good, true},
      {204, good, true},
      {401, good, false},
      {500, good, false},
      {200, R"({"success":false,"data":{"access_token":"a2","refresh_token":"r2"}})", false},
      {200, R"({"success":true,"data":{"access_token":"a2"}})", false},
      {200, R"({"success":true,"data":{"access_token":"a2","refresh_token":7}})", false},
      {200, R"({"success":true,"data":["a2","r2"]})", false},
      {200, R"([])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    auto renewed = renewedTokens({c.status, Json::parse(c.body)});
    // An assertion that stops the test, so `renewed` is looked into only when it agrees with the
    // case.
    ASSERT_EQ(renewed.has_value(), c.renewed);
    if (renewed) {
      EXPECT_EQ(renewed->access, "a2");
      EXPECT_EQ(renewed->refresh, "r2");
    }
  }
}

// Each push holds as many changes as fit the bound, at least one, and the text sent never
// exceeds it unless one change alone does.
TEST(SyncClient, PushesAreCutWhereTheNextChangeWouldPassTheBound) {
  // Builds a change whose data is a JSON string of exactly dataBytes bytes, the two quotes
  // included. dataBytes must be at least 2, or the unsigned subtraction wraps round.
  auto change = [](size_t dataBytes) {
    SyncChange c{"scenes", "insert", "id", Json(), "2024"};
    c.dataText = "\"" + std::string(dataBytes - 2, 'x') + "\"";
    return c;
  };
  // The size of a whole change as pushed, so it is at least its 1000 bytes of data. Bounds below
  // are given in multiples of it to stay right if the other fields change.
  const size_t one = pushedBytes(change(1000));
  EXPECT_GE(one, 1000u);
  // `ends` holds the index just past the last change of each push. With three equal changes and a
  // bound of 2 * one, {2, 3} means changes 0 and 1 together, then change 2 alone. A bound of
  // exactly 3 * one still takes all three, and no changes give no pushes.
  struct Case {
    std::vector<size_t> sizes;
    size_t bound;
    std::vector<size_t> ends;
  } cases[] = {
      {{}, 10 * one, {}},
      {{1000, 1000, 1000}, 10 * one, {3}},
      {{1000, 1000, 1000}, 3 * one, {3}},
      {{1000, 1000, 1000}, 2 * one, {2, 3}},
      {{1000, 1000, 1000}, one, {1, 2, 3}},
      {{1000, 50000, 1000}, 2 * one, {1, 2, 3}},  // a long row goes alone
  };
  for (const auto& c : cases) {
    std::vector<SyncChange> changes;
    for (size_t n : c.sizes) changes.push_back(change(n));
    EXPECT_EQ(pushEnds(changes, c.bound), c.ends) << c.sizes.size() << " changes, " << c.bound;
  }

  Fixture f;
  f.transport->setResponder([](const HttpRequest&) {
    return ScriptedTransport::reply(200, R"({"success":true,"data":{"conflicts":[]}})");
  });
  std::vector<SyncChange> two{change(1000), change(1000)};
  // pushPart sends just the span it is given; the second change must not appear in the body.
  f.client.pushPart("dev", std::span<const SyncChange>(two).first(1));
  EXPECT_LE(f.transport->requests()[0].body->size(), one + 64);  // the envelope's few bytes
  EXPECT_EQ(Json::parse(*f.transport->requests()[0].body)["changes"].size(), 1u);
}

TEST(SyncClient, PushReadsConflictsAndFailures) {
  Fixture f;
  f.transport->setResponder([](const HttpRequest&) {
    return ScriptedTransport::reply(
        200, R"({"success":true,"data":{"conflicts":["a"],"failed":[{"id":"b","why":"x"}]}})");
  });
  // Here the data is given as Json, where the test above gives it as ready text in dataText.
  SyncChange c{"scenes", "insert", "a", Json{{"id", "a"}}, "2024"};
  PushResult r = f.client.push("dev", {c});
  EXPECT_EQ(r.conflicts, std::vector<std::string>{"a"});
  EXPECT_EQ(r.failed[0]["id"], "b");
  Json sent = Json::parse(*f.transport->requests()[0].body);
  EXPECT_EQ(sent["device_id"], "dev");
  EXPECT_EQ(sent["changes"][0]["updated_at"], "2024");
}

TEST(SyncClient, EveryReplyTellsTheOldestVersionThatMayPush) {
  auto transport = std::make_shared<ScriptedTransport>();
  auto minimum = std::make_shared<AnnouncedMinimum>();
  std::string announced;  // what the next reply carries; empty: no header
  // Captures `announced` by reference, so each assignment below changes the header of the replies
  // that follow. Login succeeds, refresh gets 401 and the rest get 426, which covers accepted and
  // refused replies alike.
  transport->setResponder([&](const HttpRequest& r) {
    net::HttpResult reply =
        r.url.find("/auth/login") != std::string::npos
            ? ScriptedTransport::reply(
                  200,
                  R"({"success":true,"data":{"user":{"id":"u"},"access_token":"a","refresh_token":"r"}})")
        : r.url.find("/auth/refresh") != std::string::npos
            ? ScriptedTransport::reply(401, R"({"success":false})")
            : ScriptedTransport::reply(
                  426, R"({"success":false,"error":{"message":"Update Velnor to keep syncing"}})");
    if (!announced.empty())
      reply.response->headers.emplace_back("x-velnor-min-client-version", announced);
    return reply;
  });
  SyncClient client(
      transport, "https://sync.example", [] { return std::nullopt; }, {}, minimum);
  announced = "0.3.0";
  client.login("a@b.c", "pw");
  EXPECT_EQ(minimum->value(), "0.3.0");
  announced = "1.0.0";
  postRefresh(*transport, "https://sync.example", "r", minimum.get());  // a refusal counts too
  EXPECT_EQ(minimum->value(), "1.0.0");
  // A reply without the header clears the minimum, so the value reflects the latest reply and not
  // the highest one heard. The push also goes out although "1.0.0" was in force and it names
  // 0.2.3: the client itself does not hold it back.
  announced = "";
  EXPECT_THROW(client.push("dev", {}, "0.2.3"), Error);
  EXPECT_EQ(minimum->value(), "");
  EXPECT_EQ(Json::parse(*transport->requests().back().body)["client_version"], "0.2.3");

  // Parts compare as numbers, so 0.10.0 is above 0.9.9, and a pre-release is below its release. A
  // minimum that is empty or unreadable asks for nothing, while a client version that cannot be
  // read counts as below a readable minimum.
  const std::pair<std::pair<const char*, const char*>, bool> cases[] = {
      {{"0.2.3", "0.3.0"}, true},      {{"0.3.0", "0.3.0"}, false}, {{"0.10.0", "0.9.9"}, false},
      {{"0.3.0-rc.1", "0.3.0"}, true}, {{"0.2.3", ""}, false},      {{"0.2.3", "soon"}, false},
      {{"unknown", "0.1.0"}, true},
  };
  for (const auto& [versions, below] : cases)
    EXPECT_EQ(isBelowMinimum(versions.first, versions.second), below)
        << versions.first << " against " << versions.second;
}

}  // namespace
}  // namespace velnor::sync
