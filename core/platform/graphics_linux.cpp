// Linux: Mesa drives a graphics device through a node in /dev/dri ("renderD128", "card0"); with
// none, every OpenGL context is Mesa's processor-only rasteriser.
#ifdef __linux__
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/platform/graphics.h"

namespace velnor::platform {

bool openGlIsEmulated(const std::filesystem::path& devices) {
  // Mesa's own switch for forcing its processor-only rasteriser.
  if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
      forced && *forced && std::string(forced) != "0")
    return true;
  std::error_code error;
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return false;
  }
  return true;
}

bool openGlIsEmulated() {
  return openGlIsEmulated("/dev/dri");
}

}  // namespace velnor::platform
#endif
