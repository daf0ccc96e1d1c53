// The one conversion from outside values to SQL values, and the one truth rule.
#include "core/base/sql_value.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "tests/base/sql_value_cases.h"

namespace velnor::testing {
namespace {

// Backups are read as std::map-backed JSON, everything else as ordered JSON: both must agree.
template <class J>
void expectCases() {
  for (const SqlValueCase& c : sqlValueCases()) {
    SCOPED_TRACE(c.json);
    SCOPED_TRACE(storyColumnOf(c.kind));
    J value = J::parse(c.json);
    if (c.stored) {
      EXPECT_EQ(toSqlValue(value, c.kind, storyColumnOf(c.kind)), *c.stored);
      EXPECT_NO_THROW(checkSqlValue(value, c.kind, storyColumnOf(c.kind)));
      continue;
    }
    // A refused value goes through the building call and the checking call in turn, and both must
    // throw the same kind and text; otherwise a value that passed the check could still fail when
    // it is built.
    for (bool build : {true, false}) {
      try {
        if (build)
          toSqlValue(value, c.kind, storyColumnOf(c.kind));
        else
          checkSqlValue(value, c.kind, storyColumnOf(c.kind));
        ADD_FAILURE() << "accepted";
      } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::InvalidArgument);
        // The message is the column's name followed by the case's text: 1.5 for a Whole column
        // gives "target_words must be a whole number within 64 bits, not 1.5".
        EXPECT_EQ(e.what(), std::string(storyColumnOf(c.kind)) + c.refusal);
      }
    }
  }
}

TEST(SqlValue, EveryOutsideValueIsStoredAsItsColumnTakesItOrRefused) {
  expectCases<Json>();
  expectCases<nlohmann::json>();
}

TEST(SqlValue, TheTruthRuleKnowsOnlyFlags) {
  for (const char* t : {"true", "1", "1.0", "\"true\"", "\"1\""})
    EXPECT_EQ(truthOf(Json::parse(t)), true) << t;
  for (const char* f : {"false", "0", "-0.0", "\"false\"", "\"0\"", "null"})
    EXPECT_EQ(truthOf(Json::parse(f)), false) << f;
  // Neither true nor false is a third answer, kept apart from false. Text must match exactly, so
  // "TRUE" lands here.
  for (const char* n : {"2", "0.5", "\"yes\"", "\"\"", "\"TRUE\"", "[]", "{}"})
    EXPECT_EQ(truthOf(Json::parse(n)), std::nullopt) << n;
}

}  // namespace
}  // namespace velnor::testing
