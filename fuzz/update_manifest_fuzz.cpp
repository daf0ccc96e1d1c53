// The update manifest parser.
#include "core/update/manifest.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string json = velnor::fuzz::text(data, size);
  // Only the parser may refuse with Error; isRfc3339 runs outside the wrapper, so any exception it
  // throws is a finding.
  velnor::fuzz::refusalsAllowed([&] { (void)velnor::update::parseManifest(json, "linux-x86_64"); });
  (void)velnor::update::isRfc3339(json);
  return 0;
}
