#include <gtest/gtest.h>

#include <filesystem>

#include "tests/export/export_fixtures.h"

namespace velnor {
namespace {

// The probe is config.cpp built with -DVELNOR_DEFAULT_UPDATE_PUBKEY given to CMake, as a release
// build gives the key; the environment still wins when it names one.
TEST(FixedConfig, AnUpdateKeyGivenAtBuildTimeIsTheOneUsed) {
  std::filesystem::path probe =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velnor_config_probe";
  ASSERT_TRUE(std::filesystem::exists(probe)) << probe;
  std::string out;
  ASSERT_EQ(export_testing::runTool("env -u VELNOR_UPDATE_PUBKEY '" + probe.string() + "'", out),
            0);
  EXPECT_EQ(out, "key-given-at-build-time\n");
  ASSERT_EQ(export_testing::runTool("VELNOR_UPDATE_PUBKEY=from-env '" + probe.string() + "'", out),
            0);
  EXPECT_EQ(out, "from-env\n");
}

}  // namespace
}  // namespace velnor
