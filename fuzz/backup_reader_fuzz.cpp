// The backup reader with restore's own checks; limits lowered so that a run stays quick.
#include "core/backup/backup.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velnor::RestoreLimits limits;
  limits.totalBytes = limits.entryBytes = limits.stringBytes = 1 << 20;
  limits.values = 100'000;
  velnor::fuzz::refusalsAllowed(
      [&] { (void)velnor::checkBackup(velnor::fuzz::text(data, size), limits); });
  return 0;
}
