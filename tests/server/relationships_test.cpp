// The relationships table on the service, on both engines: stored, pulled, deleted, announced.
#include "harness.h"

namespace velnor::server::testing {
namespace {

using RelationshipsTest = EngineTest;

// T0 is the version the row is first stored at; T1 serves as both the version and the deletion
// time of the later delete.
const char* T0 = "2026-03-01T10:00:00.000Z";
const char* T1 = "2026-03-01T11:00:00.000Z";

TEST_P(RelationshipsTest, aRelationshipIsStoredPulledAndDeletedLikeAnyRow) {
  auto s = makeService();
  User u = s->signUp("ties@example.org");
  Json fields = {{"story_id", "s1"},
                 {"from_character_id", "c1"},
                 {"to_character_id", "c2"},
                 {"kind", "rival"},
                 {"note", "since the war"}};
  EXPECT_EQ(s->push(u, "A", {change("relationships", "r1", T0, fields)}),
            Json({{"conflicts", Json::array()}}));
  // Device B does the pulling because a device's pull leaves out its own writes, so A would get
  // nothing back.
  Json pulled = s->pull(u, "B");
  ASSERT_EQ(pulled["changes"].size(), 1u);
  EXPECT_EQ(pulled["changes"][0]["table"], "relationships");
  EXPECT_EQ(pulled["changes"][0]["data"]["kind"], "rival");
  EXPECT_EQ(pulled["changes"][0]["data"]["to_character_id"], "c2");

  // A delete is a change with a deletion time: T0 names the stored version it builds on, so it
  // meets no conflict, and the last T1 marks the row deleted.
  s->push(u, "A", {change("relationships", "r1", T1, fields, T0, T1)});
  Json again = s->pull(u, "B", pulled["checkpoint"]);
  ASSERT_EQ(again["changes"].size(), 1u);
  EXPECT_EQ(again["changes"][0]["operation"], "delete");
}

TEST_P(RelationshipsTest, everyReplyNamesTheTablesTheServiceKeeps) {
  auto s = makeService();
  User u = s->signUp("tables@example.org");
  // One accepted request and one sent without a token, so the header is checked on a refusal too.
  Reply pull = s->get("/sync/pull?device_id=A&since=x", u.access);
  Reply refused = s->get("/auth/me");
  for (const Reply* r : {&pull, &refused}) {
    ASSERT_TRUE(r->headers.count("x-velnor-tables"));
    const std::string& tables = r->headers.at("x-velnor-tables");
    EXPECT_NE(tables.find("relationships"), std::string::npos) << tables;
    // Searching backwards from position 0 can match only there, so this tests that the list starts
    // with "stories,".
    EXPECT_EQ(tables.rfind("stories,", 0), 0u) << tables;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RelationshipsTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
