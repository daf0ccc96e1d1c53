/*
 * Checks the base64 and ISO time helpers by round trips and by malformed input that must throw
 * Error.
 */
#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "core/base/clock.h"
#include "core/base/error.h"

namespace velnor {
namespace {

TEST(Base64, RoundTripsBinaryAndRejectsGarbage) {
  // The length argument keeps all four bytes; without it the leading NUL would end the string at
  // once.
  const std::string cases[] = {"", "f", "fo", "foo", std::string("\0\x01\xfe\xff", 4)};
  for (const auto& bytes : cases) EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  EXPECT_EQ(base64Encode("Velnor"), "VmVsbm9y");
  EXPECT_THROW(base64Decode("not base64!"), Error);
}

TEST(IsoTime, FormatsUtcWithMillisecondsAndOrdersAsText) {
  TimePoint t = parseIso("2026-12-15T04:23:28.007Z");
  EXPECT_EQ(formatIso(t), "2026-12-15T04:23:28.007Z");
  // The fixed width is what lets plain text comparison order times.
  EXPECT_EQ(formatIso(t).size(), 24u);
  EXPECT_LT(formatIso(t), formatIso(t + std::chrono::milliseconds(1)));
  EXPECT_EQ(formatIso(parseIso("1999-12-31T23:59:59Z")), "1999-12-31T23:59:59.000Z");
  EXPECT_THROW(parseIso("yesterday"), Error);
  EXPECT_THROW(parseIso("2026-12-15T04:23:28.007"), Error);
}

}  // namespace
}  // namespace velnor
