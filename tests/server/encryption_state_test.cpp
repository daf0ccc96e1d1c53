// The service keeps each account's encryption state and wrapped key as given, per account,
// across restarts, and takes a write only at the revision the writer last read.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "harness.h"
#include "server/storage.h"

namespace velnor::server::testing {
namespace {

class EncryptionStateTest : public EngineTest {};

const std::string kWrapped =
    R"({"format":1,"key_id":"ab12","passphrase":{"box":"x"},"recovery":{"box":"y"}})";

TEST_P(EncryptionStateTest, TheStateAndKeyAreKeptPerAccountAndAcrossARestart) {
  std::string db = freshDb();
  {
    auto s = openStorage(db);
    AccountEncryption fresh = s->encryption("a1");
    EXPECT_EQ(fresh.state, "plain");
    EXPECT_EQ(fresh.wrappedKey, "");
    EXPECT_EQ(fresh.revision, 0);
    EXPECT_EQ(s->setEncryption("a1", {"sealing", kWrapped}, 0), 1);
    EXPECT_EQ(s->setEncryption("a1", {"sealed", kWrapped}, 1), 2);
    EXPECT_EQ(s->encryption("a2").state, "plain");
  }
  auto s = openStorage(db);
  AccountEncryption kept = s->encryption("a1");
  EXPECT_EQ(kept.state, "sealed");
  EXPECT_EQ(kept.wrappedKey, kWrapped);
  EXPECT_EQ(kept.revision, 2);
}

TEST_P(EncryptionStateTest, AWriteFromAStaleRevisionChangesNothing) {
  auto s = openStorage(freshDb());
  ASSERT_EQ(s->setEncryption("a1", {"sealed", kWrapped}, 0), 1);
  // Two devices read revision 1; the first re-wrap wins, the second must read again.
  EXPECT_EQ(s->setEncryption("a1", {"sealed", "first"}, 1), 2);
  EXPECT_EQ(s->setEncryption("a1", {"sealed", "second"}, 1), std::nullopt);
  EXPECT_EQ(s->setEncryption("a1", {"sealed", "again"}, 0), std::nullopt);
  EXPECT_EQ(s->encryption("a1").wrappedKey, "first");
  EXPECT_EQ(s->setEncryption("a1", {"plain", ""}, 2), 3);
  EXPECT_EQ(s->encryption("a1").state, "plain");
}

TEST_P(EncryptionStateTest, AnUnknownStateOrAnEncryptedOneWithoutKeyIsRefused) {
  auto s = openStorage(freshDb());
  for (const AccountEncryption& bad :
       {AccountEncryption{"open", kWrapped}, AccountEncryption{"sealed", ""},
        AccountEncryption{"sealing", ""}})
    EXPECT_THROW(s->setEncryption("a1", bad, 0), Error) << bad.state;
  EXPECT_EQ(s->encryption("a1").revision, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, EncryptionStateTest, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace velnor::server::testing
