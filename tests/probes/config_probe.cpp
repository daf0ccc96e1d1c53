// Prints the update public key the fixed configuration holds (built by tests/CMakeLists.txt).
#include <cstdio>

#include "core/base/config.h"

int main() {
  std::printf("%s\n", velnor::FixedConfig::load().updatePubkey.c_str());
  return 0;
}
