/*
 * Checks when OpenGL counts as emulated: for each case it builds a device folder under the
 * temporary directory, sets or clears LIBGL_ALWAYS_SOFTWARE, and asks openGlIsEmulated about that
 * folder.
 */
#include "core/platform/graphics.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Case {
  const char* name;
  std::initializer_list<const char*> nodes;  // files in the device folder; none: no folder
  bool forcedSoftware;
  bool emulated;
};

TEST(Graphics, OpenGlIsEmulatedWithoutADeviceNodeOrWhenMesaIsToldSo) {
  const Case cases[] = {
      {"no device folder", {}, false, true},
      {"a render node", {"renderD128"}, false, false},
      {"a card node only", {"card0"}, false, false},
      {"other entries only", {"by-path", "version"}, false, true},
      {"a render node, software forced", {"renderD128"}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = fs::path(testing::TempDir()) / ("velnor-dri-" + std::string(c.name));
    // Entries left by an earlier run would count as devices, and the case without nodes needs the
    // folder to be absent.
    fs::remove_all(dir);
    if (c.nodes.size()) {
      fs::create_directories(dir);
      for (const char* node : c.nodes) std::ofstream(dir / node).put('\n');
    }
    // Cleared as well as set, since a value inherited from the calling shell would make the cases
    // with a device node come out as emulated.
    if (c.forcedSoftware)
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    else
      unsetenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(velnor::platform::openGlIsEmulated(dir), c.emulated);
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    fs::remove_all(dir);
  }
}

}  // namespace
