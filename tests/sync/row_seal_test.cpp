// A sealed row opens only where and as what it was sealed: the same table, id and version, with
// the same key, unaltered.
#include "core/sync/row_seal.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/base/base64.h"
#include "core/base/error.h"
#include "core/store/synced_schema.h"
#include "core/sync/data_key.h"

namespace velnor::sync {
namespace {

const std::string kRow =
    R"({"id":"s1","chapter_id":"c1","title":"The Lighthouse — \"é\"","content":"<p>Marguerite )"
    R"(rowed out at dusk.</p>","updated_at":"2027-01-02T10:00:00.000Z","deleted_at":null,)"
    R"("server_updated_at":"2027-01-01T09:00:00.000Z","word_count":5})";
const RowAddress kAt{"scenes", "s1", "2027-01-02T10:00:00.000Z"};
constexpr std::string_view kServerAt = "2027-01-01T09:00:00.000Z";

// The kind of the refusal, whose message must name the row.
Error::Kind refusedAs(const RowAddress& at, const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    std::string named = "The " + std::string(at.table) + " row " + std::string(at.id);
    EXPECT_EQ(std::string(e.what()).rfind(named, 0), 0u) << e.what();
    return e.kind();
  }
  ADD_FAILURE() << "not refused";
  return Error::Kind::Io;
}

// The sealed field's bytes with one changed at `at` (counted from the end when negative).
std::string flipped(const std::string& sealed, long at) {
  std::string box = base64Decode(sealed.substr(2));
  box[at < 0 ? box.size() + at : size_t(at)] ^= 0x01;
  return "1." + base64Encode(box);
}

TEST(RowSeal, ASealedRowOpensToExactlyWhatWasSealed) {
  RowSealer sealer(newDataKey());
  std::string sealed = sealer.seal(kAt, kRow);
  EXPECT_EQ(sealer.open(kAt, sealed), kRow);
  EXPECT_NE(sealer.seal(kAt, kRow), sealed);  // a fresh nonce each time
  // Every length of the last Base64 group, and bytes JSON would escape.
  for (std::string plain : {"", "a", "ab", "abc", "\"\\\n\x01\xff"})
    EXPECT_EQ(sealer.open(kAt, sealer.seal(kAt, plain)), plain) << plain.size();
}

TEST(RowSeal, ThePushedDataShowsOnlyTheBookkeeping) {
  RowSealer sealer(newDataKey());
  std::string text = sealer.sealData(kAt, kRow, kServerAt, std::nullopt);
  for (const char* word : {"Lighthouse", "Marguerite", "chapter_id", "c1", "word_count"})
    EXPECT_EQ(text.find(word), std::string::npos) << word;
  Json data = Json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : data.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "updated_at", "server_updated_at", "deleted_at",
                                            kSealedField}));
  EXPECT_EQ(data["updated_at"], kAt.version);
  // As the service hands it back: its own version and status set on the row.
  data["server_updated_at"] = "2027-01-02T10:00:01.000Z";
  data["sync_status"] = "synced";
  Json expected = Json::parse(kRow);
  expected["server_updated_at"] = "2027-01-02T10:00:01.000Z";
  expected["sync_status"] = "synced";
  EXPECT_EQ(sealer.openData(kAt, data), expected);
}

TEST(RowSeal, AnAlteredMovedOrReplayedRowIsRefused) {
  std::string key = newDataKey();
  RowSealer sealer(key);
  std::string sealed = sealer.seal(kAt, kRow);
  RowSealer another(newDataKey());
  struct Case {
    const char* name;
    RowAddress at;
    std::string sealed;
    const RowSealer& by;
    Error::Kind kind;
  };
  const Case cases[] = {
      {"ciphertext altered", kAt, flipped(sealed, 30), sealer, Error::Kind::Permission},
      {"tag altered", kAt, flipped(sealed, -1), sealer, Error::Kind::Permission},
      {"nonce altered", kAt, flipped(sealed, 0), sealer, Error::Kind::Permission},
      {"moved to another id",
       {"scenes", "s2", kAt.version},
       sealed,
       sealer,
       Error::Kind::Permission},
      {"moved to another table",
       {"chapters", "s1", kAt.version},
       sealed,
       sealer,
       Error::Kind::Permission},
      {"replayed as another version",
       {"scenes", "s1", "2027-01-03T10:00:00.000Z"},
       sealed,
       sealer,
       Error::Kind::Permission},
      // The parts are counted, so moving a letter from the id to the table is a move too.
      {"parts shifted", {"scenes1", "", kAt.version}, sealed, sealer, Error::Kind::Permission},
      {"another key", kAt, sealed, another, Error::Kind::Permission},
      {"cut short", kAt, "1." + base64Encode(base64Decode(sealed.substr(2)).substr(0, 39)), sealer,
       Error::Kind::Format},
      {"truncated", kAt, "1." + base64Encode(base64Decode(sealed.substr(2)).substr(0, 100)), sealer,
       Error::Kind::Permission},
      {"not Base64", kAt, "1.@@@", sealer, Error::Kind::Format},
      {"another form", kAt, "2." + sealed.substr(2), sealer, Error::Kind::Format},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusedAs(c.at, [&] { c.by.open(c.at, c.sealed); }), c.kind) << c.name;
  EXPECT_EQ(RowSealer(key).open(kAt, sealed), kRow);  // the same key, built again, opens it
}

TEST(RowSeal, PulledDataWhoseBookkeepingWasChangedOrThatIsPlainIsRefused) {
  RowSealer sealer(newDataKey());
  Json data = Json::parse(sealer.sealData(kAt, kRow, kServerAt, std::nullopt));
  auto with = [&](const char* key, Json value) {
    Json d = data;
    d[key] = std::move(value);
    return d;
  };
  Json noSeal = data;
  noSeal.erase(kSealedField);
  const std::pair<const char*, Json> cases[] = {
      {"undeleted by the service", with("deleted_at", "2027-01-02T11:00:00.000Z")},
      {"another id", with("id", "s9")},
      {"another updated_at", with("updated_at", "2027-01-05T00:00:00.000Z")},
      {"the seal gone", noSeal},
      {"sealed beside another deletion",
       Json::parse(sealer.sealData(kAt, kRow, kServerAt, "2027-01-02T11:00:00.000Z"))},
      {"plain text in its place", with(kSealedField, 7)},
  };
  for (const auto& [name, d] : cases)
    EXPECT_NE(refusedAs(kAt, [&] { sealer.openData(kAt, d); }), Error::Kind::Io) << name;
}

TEST(RowSeal, NoSynchronisedColumnHasTheSealedFieldsName) {
  for (const auto& table : syncedSchema())
    for (const auto& column : table.columns) EXPECT_NE(column.name, kSealedField) << table.name;
  EXPECT_THROW(RowSealer(std::string(31, 'k')), Error);
}

}  // namespace
}  // namespace velnor::sync
