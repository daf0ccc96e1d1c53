// The wire as both ends write and read it: what the service writes, a device reads back whole.
#include "core/sync/wire.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/random.h"
#include "core/store/ids.h"
#include "core/store/synced_schema.h"

namespace velnor::sync {
namespace {

// Writer output goes through the real parser and envelope reader, so these tests compare meaning
// after a round trip and do not depend on the exact reply text.
Envelope readBack(const std::string& reply) {
  return readEnvelope(parseJson(reply, "reply"));
}

TEST(Wire, AReplyTheServiceWritesReadsBackAsItWasMeant) {
  // The payloads cover null, an empty object, a nested array, a mixed array and a bare string. The
  // string holds quotes, a non-ASCII letter and a newline, so it survives only if it is escaped on
  // writing and unescaped on reading.
  for (const Json& data : {Json(nullptr), Json::object(), Json{{"conflicts", Json::array()}},
                           Json::array({1, "two"}), Json("\"quoted\" \u00e9 \n text")}) {
    Envelope e = readBack(successReply(data));
    EXPECT_TRUE(e.success) << data.dump();
    EXPECT_EQ(e.data, data);
  }
  // Each pair is the message written and the message read. An empty message comes back as "Request
  // failed", so a failure still has text to show.
  const std::pair<std::string, std::string> failures[] = {
      {"Please verify your email address first", "Please verify your email address first"},
      {"", "Request failed"},
  };
  for (const auto& [message, read] : failures) {
    Envelope e = readBack(failureReply(message));
    EXPECT_FALSE(e.success);
    EXPECT_EQ(e.message, read);
  }
  // A reply streamed in pieces opens as a whole one does.
  EXPECT_EQ(successReply(Json::object()), std::string(kSuccessOpening) + "{}}");
}

TEST(Wire, AChangeWrittenToTextReadsBackWhole) {
  const std::string data = R"({"id":"s1","title":"Chapter \"One\" — é","tags":"[]","archived":0})";
  std::string text;
  // The id holds a tab and a quote and must be escaped, while data is already JSON text and goes
  // in unchanged.
  appendChange(text, "scenes", "update", "s1\t\"", data, "2026-01-02T03:04:05.678Z");
  SyncChange c = changeFromJson(parseJson(text, "change"));
  EXPECT_EQ(c.table, "scenes");
  EXPECT_EQ(c.operation, "update");
  EXPECT_EQ(c.id, "s1\t\"");
  EXPECT_EQ(c.data, parseJson(data, "data"));
  EXPECT_EQ(c.updatedAt, "2026-01-02T03:04:05.678Z");
  // The data goes out as given: key order and spelling are the row's own.
  EXPECT_NE(text.find(data), std::string::npos);

  // In turn these are an array where an object is needed, a change with no table, and an operation
  // that is a number.
  for (const char* bad : {R"([])", R"({"operation":"update","id":"a"})",
                          R"({"table":"scenes","operation":1,"id":"a"})"})
    EXPECT_THROW(changeFromJson(parseJson(bad, "change")), Error) << bad;
}

TEST(Wire, ARowTravelsAsTheOperationItsBookkeepingSays) {
  struct Case {
    bool deleted, acknowledged;
    std::string operation;
  } cases[] = {{false, false, "insert"},
               {false, true, "update"},
               {true, false, "delete"},
               {true, true, "delete"}};
  // Deletion outranks acknowledgement: a deleted row travels as "delete" even when it was never
  // acknowledged. Only for live rows does the flag choose between "insert" and "update".
  for (const auto& c : cases) {
    EXPECT_EQ(pushedOperation(c.deleted, c.acknowledged), c.operation);
    EXPECT_TRUE(isOperation(c.operation));
  }
  // Matching is exact, so "Insert" with a capital is refused.
  for (const char* other : {"upsert", "", "Insert"}) EXPECT_FALSE(isOperation(other)) << other;

  // Looping over the schema itself covers a table added there without a change here.
  for (const auto& t : syncedSchema()) EXPECT_TRUE(isSyncedTable(t.name)) << t.name;
  for (const char* other : {"scene_versions", "settings", "sync_meta", "Stories", ""})
    EXPECT_FALSE(isSyncedTable(other)) << other;
}

TEST(Wire, EveryCheckpointTheServiceGivesIsOneADeviceKeepsAndReadsBack) {
  const std::string account = newId(SecureRandom::instance());
  const std::string other = newId(SecureRandom::instance());
  // The largest value has eighteen digits and fits in int64_t. The nineteen nines tried further
  // down exceed its maximum, about 9.22e18, and must read as 0.
  for (int64_t sequence :
       {int64_t(0), int64_t(1), int64_t(4096), int64_t(999'999'999'999'999'999)}) {
    std::string checkpoint = serviceCheckpoint(account, sequence);
    EXPECT_EQ(usableCheckpoint(checkpoint), checkpoint);
    EXPECT_EQ(readServiceCheckpoint(checkpoint, account), sequence);
    // A checkpoint is bound to its account, so under another id it reads as 0, the beginning.
    EXPECT_EQ(readServiceCheckpoint(checkpoint, other), 0) << "another account's checkpoint";
  }
  // Anything the service did not give reads as the beginning.
  for (const std::string& given :
       {std::string(kEpochCheckpoint), std::string(), "c1." + account + ".",
        "c1." + account + ".12x", "c1." + account + ".-5",
        "c1." + account + "." + std::string(19, '9'), "c2." + account + ".7"})
    EXPECT_EQ(readServiceCheckpoint(given, account), 0) << given;
}

}  // namespace
}  // namespace velnor::sync
