// Rows sealed on the device go through the service as it is: stored, versioned, paired in
// conflicts and pulled back whole, while the service's database holds none of their words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/sync/data_key.h"
#include "core/sync/row_seal.h"
#include "harness.h"

namespace velnor::server::testing {
namespace {

using SealedRowsTest = EngineTest;

const char* T0 = "2026-03-01T10:00:00.000Z";
const char* T1 = "2026-03-01T11:00:00.000Z";
const char* T2 = "2026-03-01T12:00:00.000Z";
const char* kWords[] = {"Marguerite", "Lighthouse", "Ushant", "rowed"};

// A change as `change` builds it, its data then sealed as a device of a private account seals it.
Json sealedChange(const sync::RowSealer& sealer, const std::string& table, const std::string& id,
                  const std::string& version, Json fields, const Json& serverAt = nullptr,
                  const Json& deletedAt = nullptr) {
  Json c = change(table, id, version, std::move(fields), serverAt, deletedAt);
  auto text = [](const Json& v) {
    return v.is_string() ? std::optional<std::string_view>(v.get_ref<const std::string&>())
                         : std::nullopt;
  };
  c["data"] = Json::parse(sealer.sealData({c["table"].get_ref<const std::string&>(), id, version},
                                          c["data"].dump(), text(serverAt), text(deletedAt)));
  return c;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_P(SealedRowsTest, SealedRowsSyncAndPairConflictsWithoutTheServiceHoldingAWord) {
  std::string db = freshDb();
  auto s = std::make_unique<Service>(db);
  User u = s->signUp("sealed@example.org");
  sync::RowSealer sealer(sync::newDataKey());
  Json story = {{"title", "The Lighthouse"}, {"archived", 0}};
  Json scene = {{"title", "Ushant"}, {"content", "<p>Marguerite rowed out at dusk.</p>"}};
  EXPECT_EQ(s->push(u, "A",
                    {sealedChange(sealer, "stories", "s1", T0, story),
                     sealedChange(sealer, "scenes", "c1", T0, scene)})["conflicts"],
            Json::array());
  scene["content"] = "<p>Marguerite rowed back.</p>";
  s->push(u, "A", {sealedChange(sealer, "scenes", "c1", T1, scene, T0)});

  // The other device opens what it pulls to exactly what was sealed, at the service's version.
  Json pulled = s->pull(u, "B");
  ASSERT_EQ(pulled["changes"].size(), 2u);
  for (const auto& c : pulled["changes"]) {
    const std::string& table = c["table"].get_ref<const std::string&>();
    const std::string& id = c["id"].get_ref<const std::string&>();
    const std::string& version = c["updated_at"].get_ref<const std::string&>();
    Json opened = sealer.openData({table, id, version}, c["data"]);
    Json expected = Json::parse(change(table, id, version, id == "s1" ? story : scene,
                                       id == "s1" ? nullptr : Json(T0))["data"]
                                    .dump());
    expected["sync_status"] = "synced";
    expected["server_updated_at"] = version;
    EXPECT_EQ(opened, expected) << id;
  }

  // Versions pair as they do for plain rows: B's edit from the first version meets a conflict.
  Json stale = s->push(u, "B", {sealedChange(sealer, "scenes", "c1", T2, scene, T0)});
  EXPECT_EQ(stale["conflicts"], Json::array({"c1"}));

  for (const char* id : {"s1", "c1"}) {
    auto row = s->storage->row(u.id, id[0] == 's' ? "stories" : "scenes", id);
    ASSERT_TRUE(row) << id;
    for (const char* word : kWords) EXPECT_EQ(row->data.find(word), std::string::npos) << word;
  }
  s.reset();  // the service closes its database, so its files are whole
  if (db.rfind("sqlite:", 0) == 0) {
    std::string path = db.substr(7);
    std::string raw;
    for (const char* suffix : {"", "-wal", "-journal"})
      if (std::filesystem::exists(path + suffix)) raw += fileText(path + suffix);
    ASSERT_FALSE(raw.empty());
    for (const char* word : kWords) EXPECT_EQ(raw.find(word), std::string::npos) << word;
    EXPECT_NE(raw.find("sealed@example.org"), std::string::npos);  // the file was read
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SealedRowsTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
