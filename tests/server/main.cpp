// The service's tests run against SQLite and against a real PostgreSQL started for the run.
#include <gtest/gtest.h>

#include <iostream>

#include "harness.h"

namespace velnor::server::testing {
namespace {
ThrowawayPostgres* cluster = nullptr;
}
ThrowawayPostgres& postgres() {
  return *cluster;
}
}  // namespace velnor::server::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  using velnor::server::testing::ThrowawayPostgres;
  std::unique_ptr<ThrowawayPostgres> pg;
  try {
    pg = std::make_unique<ThrowawayPostgres>();
  } catch (const std::exception& e) {
    // Never skipped: both engines are part of every run.
    std::cerr << "cannot start the throwaway PostgreSQL: " << e.what() << "\n";
    return 1;
  }
  velnor::server::testing::cluster = pg.get();
  int rc = RUN_ALL_TESTS();
  pg.reset();
  return rc;
}
