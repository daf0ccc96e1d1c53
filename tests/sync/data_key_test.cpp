// The library's data key and its two wrappings: either opens it, nothing else does, and a
// changed passphrase keeps the same key.
#include "core/sync/data_key.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <functional>

#include "core/base/error.h"

namespace velnor::sync {
namespace {

// The cheapest derivation libsodium allows: the tests check the rules, not the cost.
const PassphraseCost kCheap{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};

// A fresh data key wrapped once under a fixed passphrase and once under a fresh recovery key. The
// order of the members matters: json is built from the two above it, so they must be initialised
// first.
struct Wrapped {
  std::string dataKey = newDataKey();
  std::string recovery = newRecoveryKey();
  Json json = wrapDataKey(dataKey, "correct horse battery", recovery, kCheap);
};

// Runs f and hands back the kind and message of the Error it throws. Other exception types are not
// caught, so a stray JSON error fails the test. If nothing is thrown, it records a failure and
// returns kind Io, which no test here expects.
template <typename F>
std::pair<Error::Kind, std::string> refusal(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return {e.kind(), e.what()};
  }
  ADD_FAILURE() << "not refused";
  return {Error::Kind::Io, ""};
}

TEST(DataKey, EitherWrappingOpensTheSameKey) {
  Wrapped w;
  EXPECT_EQ(unwrapWithPassphrase(w.json, "correct horse battery"), w.dataKey);
  EXPECT_EQ(unwrapWithRecoveryKey(w.json, printableRecoveryKey(w.recovery)), w.dataKey);
  // The id is derived from the data key itself, so it shows which key a wrapping belongs to.
  EXPECT_EQ(w.json["key_id"], dataKeyId(w.dataKey));
  // The wrapped form holds neither key nor secret in any readable form.
  std::string text = w.json.dump();
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
  EXPECT_NE(newDataKey(), w.dataKey);
}

// The same accented letters can be one code point or a plain letter followed by a combining mark,
// and keyboards differ in which they produce. Both spellings must derive the same key, but accents
// still count: "cafe creme" is refused.
TEST(DataKey, APassphraseUnlocksHoweverItsAccentsWereComposed) {
  std::string key = newDataKey();
  Json json = wrapDataKey(key, "caf\u00e9 cr\u00e8me", newRecoveryKey(), kCheap);
  EXPECT_EQ(unwrapWithPassphrase(json, "cafe\u0301 cre\u0300me"), key);
  EXPECT_THROW(unwrapWithPassphrase(json, "cafe creme"), Error);
}

TEST(DataKey, TheDefaultCostIsModerate) {
  std::string key = newDataKey();
  // No cost is passed, so the default applies. It is written into the JSON, which is how
  // unwrapping can repeat the derivation without being told the cost.
  Json json = wrapDataKey(key, "a passphrase", newRecoveryKey());
  EXPECT_EQ(json["passphrase"]["ops"], crypto_pwhash_OPSLIMIT_MODERATE);
  EXPECT_EQ(json["passphrase"]["mem"], crypto_pwhash_MEMLIMIT_MODERATE);
  EXPECT_EQ(json["passphrase"]["kdf"], "argon2id13");
  EXPECT_EQ(unwrapWithPassphrase(json, "a passphrase"), key);
}

// Separates a secret that is well formed but wrong, refused as Permission, from a recovery key
// that cannot be right as typed, refused as Format with a hint about what to correct.
TEST(DataKey, AWrongSecretIsRefusedWithAClearMessage) {
  Wrapped w;
  std::string printable = printableRecoveryKey(w.recovery);
  std::string typo = printable;
  // Picks a replacement that is sure to differ: a leading '7' becomes '8', anything else becomes
  // '7'.
  typo[0] = typo[0] == '7' ? '8' : '7';
  struct Case {
    const char* name;
    std::function<void()> open;
    Error::Kind kind;
    const char* message;
  };
  const Case cases[] = {
      {"wrong passphrase", [&] { unwrapWithPassphrase(w.json, "correct horse battery!"); },
       Error::Kind::Permission, "That passphrase does not unlock this library"},
      {"empty passphrase", [&] { unwrapWithPassphrase(w.json, ""); }, Error::Kind::Permission,
       "That passphrase does not unlock this library"},
      {"another recovery key",
       [&] { unwrapWithRecoveryKey(w.json, printableRecoveryKey(newRecoveryKey())); },
       Error::Kind::Permission, "That recovery key does not unlock this library"},
      {"a typo", [&] { unwrapWithRecoveryKey(w.json, typo); }, Error::Kind::Format,
       "That recovery key has a typo"},
      {"cut short", [&] { unwrapWithRecoveryKey(w.json, printable.substr(0, 50)); },
       Error::Kind::Format, "A recovery key has 56 letters and digits"},
      {"a stray sign", [&] { unwrapWithRecoveryKey(w.json, "#" + printable); }, Error::Kind::Format,
       "A recovery key has no '#'"},
  };
  for (const auto& c : cases) {
    auto [kind, message] = refusal(c.open);
    EXPECT_EQ(kind, c.kind) << c.name;
    // Only the beginning is compared, so a message may go on after the expected words.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
  }
}

TEST(DataKey, TheRecoveryKeyReadsBackHoweverItIsTyped) {
  std::string key = newRecoveryKey();
  std::string printable = printableRecoveryKey(key);
  // Fourteen groups of four make the 56 characters, with 13 dashes between them: 69 in all. The
  // dashes stand at indexes 4, 9, 14 and so on up to 64.
  ASSERT_EQ(printable.size(), 14 * 4 + 13u);
  for (size_t i = 4; i < printable.size(); i += 5) EXPECT_EQ(printable[i], '-') << printable;
  std::string loose;
  for (char c : printable) {
    if (c == '-') continue;
    char lower = char(std::tolower(static_cast<unsigned char>(c)));
    // Imitates careless copying: lower case, the letter o for zero and the letter l for one.
    // Reading must map these back to the same key.
    loose += c == '0' ? 'o' : c == '1' ? 'l' : lower;
    // The spaces count towards the size, so they fall after 8 characters and then after every 7,
    // which does not match the printed groups of four. Reading therefore cannot depend on the
    // grouping.
    if (loose.size() % 8 == 0) loose += ' ';
  }
  EXPECT_EQ(readRecoveryKey(printable), key);
  EXPECT_EQ(readRecoveryKey(loose), key) << loose;
}

// Only the passphrase part is replaced, with a new salt. The recovery part stays identical, so a
// recovery key written down earlier still opens the library.
TEST(DataKey, AChangedPassphraseKeepsTheKeyAndTheRecoveryWrapping) {
  Wrapped w;
  Json next = rewrapPassphrase(w.json, w.dataKey, "a new passphrase", kCheap);
  EXPECT_EQ(unwrapWithPassphrase(next, "a new passphrase"), w.dataKey);
  EXPECT_EQ(refusal([&] { unwrapWithPassphrase(next, "correct horse battery"); }).first,
            Error::Kind::Permission);
  EXPECT_EQ(next["recovery"], w.json["recovery"]);
  EXPECT_EQ(next["key_id"], w.json["key_id"]);
  EXPECT_NE(next["passphrase"]["salt"], w.json["passphrase"]["salt"]);
  // The data key passed in must be the one this wrapping holds; otherwise the two parts would end
  // up opening different keys.
  EXPECT_EQ(refusal([&] { rewrapPassphrase(w.json, newDataKey(), "x", kCheap); }).first,
            Error::Kind::Permission);
}

TEST(DataKey, AnAlteredWrappingIsRefusedNotCrashedOn) {
  Wrapped w;
  // Changes a copy, so each case below has exactly one alteration against the intact wrapping.
  auto altered = [&](const std::function<void(Json&)>& change) {
    Json j = w.json;
    change(j);
    return j;
  };
  std::string otherKey = newDataKey();
  // Made with the same passphrase and recovery key but around another data key, so a refusal of
  // its parts cannot be blamed on a wrong secret.
  Json other = wrapDataKey(otherKey, "correct horse battery", w.recovery, kCheap);
  const std::pair<const char*, Json> cases[] = {
      {"another key's id", altered([&](Json& j) { j["key_id"] = dataKeyId(otherKey); })},
      {"parts swapped", altered([&](Json& j) {
         j["passphrase"]["box"] = j["recovery"]["box"];
         j["passphrase"]["nonce"] = j["recovery"]["nonce"];
       })},
      {"another wrapping's box",
       altered([&](Json& j) { j["passphrase"]["box"] = other["passphrase"]["box"]; })},
      {"box not Base64", altered([&](Json& j) { j["passphrase"]["box"] = "???"; })},
      {"a gigantic cost", altered([&](Json& j) { j["passphrase"]["mem"] = uint64_t(1) << 40; })},
      {"no cost", altered([&](Json& j) { j["passphrase"].erase("ops"); })},
      {"another derivation", altered([&](Json& j) { j["passphrase"]["kdf"] = "scrypt"; })},
      {"a later format", altered([&](Json& j) { j["format"] = 2; })},
      {"a format as text", altered([&](Json& j) { j["format"] = "1"; })},
      {"a derivation as a number", altered([&](Json& j) { j["passphrase"]["kdf"] = 13; })},
      {"a key id as a number", altered([&](Json& j) { j["key_id"] = 7; })},
      {"a negative cost", altered([&](Json& j) { j["passphrase"]["ops"] = -1; })},
      {"no passphrase part", altered([&](Json& j) { j.erase("passphrase"); })},
      {"not an object", Json::array({1, 2})},
  };
  for (const auto& [name, json] : cases) {
    auto [kind, message] = refusal([&] { unwrapWithPassphrase(json, "correct horse battery"); });
    // Either kind will do, since some cases fail on the shape of the data and others on opening
    // the box. What matters is that even values of the wrong JSON type end in an Error with a
    // message.
    EXPECT_TRUE(kind == Error::Kind::Permission || kind == Error::Kind::Format) << name;
    EXPECT_FALSE(message.empty()) << name;
  }
  // The recovery key is right for the part moved in, yet it must be refused, because that part
  // belongs to a different data key than the rest of the wrapping.
  Json moved = altered([&](Json& j) { j["recovery"] = other["recovery"]; });
  EXPECT_EQ(refusal([&] { unwrapWithRecoveryKey(moved, printableRecoveryKey(w.recovery)); }).first,
            Error::Kind::Permission);
}

TEST(DataKey, ThisDeviceKeepsTheKeySealedAndRefusesItPlain) {
  std::string key = newDataKey();
  CredentialSealer sealer(CredentialSealer::newKey());
  std::string stored = storedDataKey(sealer, key);
  EXPECT_EQ(stored.find(key), std::string::npos);
  EXPECT_EQ(dataKeyFromStore(sealer, stored), key);
  CredentialSealer another(CredentialSealer::newKey());
  // The bare key is refused although its content is right: only a sealed value is accepted from
  // the store. An empty value and one missing its last four characters are refused in the same
  // way.
  for (const std::string& bad : {key, std::string(), stored.substr(0, stored.size() - 4)})
    EXPECT_EQ(refusal([&] { dataKeyFromStore(sealer, bad); }).first, Error::Kind::Format);
  EXPECT_EQ(refusal([&] { dataKeyFromStore(another, stored); }).first, Error::Kind::Format);
}

}  // namespace
}  // namespace velnor::sync
