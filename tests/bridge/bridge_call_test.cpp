/*
 * Feeds raw text to parseBridgeCall and checks its three outcomes: a usable call with an empty
 * error, an error text together with the id, or no id at all. The id decides whether an answer is
 * possible, so faults in method, params or depth must still leave it readable.
 */
#include "host/bridge/bridge_call.h"

#include <gtest/gtest.h>

#include <string>

namespace velnor::host {
namespace {

// nested(2) gives "[[]]", one list inside the other.
std::string nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(BridgeCall, MalformedCallsGetAnErrorAnswerInsteadOfEndingTheDispatcher) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // empty: a well-formed call
  } cases[] = {
      {"a method that is a number", R"({"id": 1, "method": 42})",
       "The call's method must be text."},
      {"a method that is null", R"({"id": 2, "method": null})", "The call's method must be text."},
      {"a method that is a list", R"({"id": 3, "method": ["app.info"]})",
       "The call's method must be text."},
      {"no method at all", R"({"id": 4})", "The call's method must be text."},
      {"params that are a list", R"({"id": 5, "method": "app.info", "params": [1]})",
       "The params of app.info must be an object."},
      {"params that are text", R"({"id": 6, "method": "app.info", "params": "x"})",
       "The params of app.info must be an object."},
      {"params nested 100,000 deep",
       R"({"id": 7, "method": "app.info", "params": {"a": )" + nested(100000) + "}}",
       "The call is nested more than 64 levels deep."},
      {"a call 64 levels deep in all (the call, its params, 62 lists)",
       R"({"id": 8, "method": "app.info", "params": {"a": )" + nested(62) + "}}", ""},
      {"null params", R"({"id": 9, "method": "app.info", "params": null})", ""},
      {"a good call", R"({"id": 10, "method": "app.info", "params": {"k": 1}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeCall call = parseBridgeCall(c.text);
    // Even the call nested 100,000 deep must yield its id, or its error could not be answered.
    ASSERT_TRUE(call.id.has_value());
    EXPECT_EQ(call.error, c.error);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(call.method, "app.info");
      EXPECT_TRUE(call.params.is_object());
    }
  }
}

TEST(BridgeCall, TextWithoutAnIdCannotBeAnsweredAndIsDropped) {
  // A list and a bare number are valid JSON but carry no id; the last text shows one but lacks its
  // closing brace, so it is dropped too.
  for (const char* text : {"", "not json", "[1, 2]", "7", R"({"method": "app.info"})",
                           "{\"id\": 1, \"method\": \"app.info\""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseBridgeCall(text).id.has_value());
  }
}

TEST(BridgeCall, TheAnswerKeepsTheCallersIdWhateverItsType) {
  EXPECT_EQ(*parseBridgeCall(R"({"id": "abc", "method": 1})").id, "abc");
  // 2^64 - 1 does not fit int64_t and a double would round it, so equality shows that the id kept
  // its unsigned value.
  EXPECT_EQ(*parseBridgeCall(R"({"id": 18446744073709551615, "method": "x"})").id,
            Json(18446744073709551615ull));
}

}  // namespace
}  // namespace velnor::host
