// Bad input: each gets the envelope with success false, a clear message and the right status,
// and changes nothing. On both engines.
#include "harness.h"

namespace velnor::server::testing {
namespace {

using InputTest = EngineTest;

// The cases run in turn against one service and one account, and the state is checked once after
// the last. Any refused request that still stored something would show up there.
TEST_P(InputTest, badRequestsAreRefusedAndChangeNothing) {
  ServiceOptions o = testOptions();
  // 64 * 1024 is 65,536 bytes. The body of 70,000 letters goes over it and gets 413, while the
  // 60,000 braces stay under it, so that body reaches the nesting check and gets 400.
  o.maxBodyBytes = 64 * 1024;
  auto s = makeService(o);
  User u = s->signUp("input@example.org");
  // The one row that must survive unchanged. The resolve cases below name it too, so a resolution
  // that was wrongly applied would alter a real row.
  s->push(u, "A", {change("stories", "kept", "2026-01-01T00:00:00.000Z")});
  // A valid change that is never stored: it is sent without a usable token, with one field
  // spoiled, or in a batch with a bad change.
  Json good = change("stories", "s9", "2026-01-02T00:00:00.000Z");
  auto pushBody = [&](Json c) {
    return Json{{"device_id", "A"}, {"changes", Json::array({c})}}.dump();
  };
  // Works on a copy of `good`, so one case's spoiled field never reaches the next. with("id", 12)
  // differs from the valid push in its id alone, which leaves that field as the reason for the
  // refusal.
  auto with = [&](const char* key, Json v) {
    Json c = good;
    c[key] = v;
    return pushBody(c);
  };

  struct Case {
    const char* name;
    // Holds the query string too, since a GET has no other place for its parameters.
    std::string path;
    std::string body;  // POST when set, GET otherwise
    std::string token;
    int status;
    // Compared whole, so rewording a message in the service means changing it here.
    std::string message;
  } cases[] = {
      {"malformed JSON", "/sync/push", "{\"device_id\": \"A\", \"changes\": [", u.access, 400,
       "The request body is not valid JSON"},
      {"nested 60,000 deep", "/sync/push",
       R"({"device_id":"A","changes":[)" + std::string(60000, '{') + "]}", u.access, 400,
       "The request body is nested deeper than 128 levels"},
      {"not an object", "/sync/push", "[1,2]", u.access, 400,
       "The request body must be a JSON object"},
      {"changes not a list", "/sync/push", R"({"device_id":"A","changes":"all"})", u.access, 400,
       "'changes' must be an array"},
      {"device id not text", "/sync/push", R"({"device_id":7,"changes":[]})", u.access, 400,
       "'device_id' is required and must be text"},
      {"unknown table", "/sync/push", with("table", "users"), u.access, 400,
       "changes[0]: unknown table 'users'"},
      {"id not text", "/sync/push", with("id", 12), u.access, 400,
       "changes[0]: 'id' is required and must be text"},
      {"unknown operation", "/sync/push", with("operation", "upsert"), u.access, 400,
       "changes[0]: 'operation' must be insert, update or delete"},
      {"data not an object", "/sync/push", with("data", "row"), u.access, 400,
       "changes[0]: 'data' must be an object"},
      {"body over the limit", "/sync/push",
       pushBody(change("stories", "big", "2026-01-02T00:00:00.000Z",
                       {{"synopsis", std::string(70000, 'x')}})),
       u.access, 413, "The request is larger than the service accepts (65536 bytes)"},
      {"no token", "/sync/push", pushBody(good), "", 401,
       "Not signed in: the access token is missing"},
      {"refused token", "/sync/push", pushBody(good), "forged", 401,
       "The access token is invalid or has expired"},
      {"pull without token", "/sync/pull?device_id=B", "", "", 401,
       "Not signed in: the access token is missing"},
      {"pull without device", "/sync/pull?since=x", "", u.access, 400,
       "'device_id' is required and must be 1 to 200 characters"},
      {"resolve with a bad winner", "/sync/resolve",
       R"({"device_id":"B","resolutions":[{"id":"kept","table":"stories","winner":"both",)"
       R"("cloud_version":"v"}]})",
       u.access, 400, "resolutions[0]: 'winner' must be local or server"},
      {"resolve local without data", "/sync/resolve",
       R"({"device_id":"B","resolutions":[{"id":"kept","table":"stories","winner":"local",)"
       R"("cloud_version":"v"}]})",
       u.access, 400, "resolutions[0]: 'data' must be the row when the winner is local"},
      {"resolve naming no device", "/sync/resolve",
       R"({"resolutions":[{"id":"kept","table":"stories","winner":"server","cloud_version":"v"}]})",
       u.access, 426, "Update Velnor to resolve this conflict"},
      {"resolve naming no cloud version", "/sync/resolve",
       R"({"device_id":"B","resolutions":[{"id":"kept","table":"stories","winner":"server"}]})",
       u.access, 426, "Update Velnor to resolve this conflict"},
      {"unknown endpoint", "/sync/everything", "{}", u.access, 404, "No such endpoint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply r = c.body.empty() ? s->get(c.path, c.token) : s->postRaw(c.path, c.body, c.token);
    // EXPECT rather than ASSERT, so one failing case does not hide the results of those after it.
    EXPECT_EQ(r.status, c.status) << r.raw;
    // Reads the field itself, because Reply::success() is also false for a reply that has no such
    // field.
    EXPECT_EQ(r.body["success"], false) << r.raw;
    EXPECT_EQ(r.error(), c.message);
  }
  // A push with one bad change among good ones stores none of them.
  Json mixed = {{"device_id", "A"},
                {"changes", {good, change("nope", "x", "2026-01-02T00:00:00.000Z")}}};
  // The good change stands first, so a service that stored changes as it checked them would
  // already have written s9.
  EXPECT_EQ(s->post("/sync/push", mixed, u.access).status, 400);

  Json pulled = s->pull(u, "B");
  // Stops the test on a wrong count, since the next line reads the first element.
  ASSERT_EQ(pulled["changes"].size(), 1u);
  EXPECT_EQ(pulled["changes"][0]["id"], "kept");
  // The version is still the time of the first push, so no refused request rewrote the row under
  // the same id.
  EXPECT_EQ(s->storage->row(u.id, "stories", "kept")->version, "2026-01-01T00:00:00.000Z");
}

INSTANTIATE_TEST_SUITE_P(Engines, InputTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
