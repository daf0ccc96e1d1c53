// The manuscript readers: the first byte picks the format (Word, OpenDocument, Markdown, plain
// text), the rest is the file. Limits lowered so that a run stays quick.
#include "core/import/manuscript_import.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  velnor::RestoreLimits limits;
  limits.totalBytes = limits.entryBytes = 1 << 20;
  auto format = static_cast<velnor::ManuscriptFormat>(data[0] % 4);
  velnor::fuzz::refusalsAllowed([&] {
    (void)velnor::readManuscript(velnor::fuzz::text(data + 1, size - 1), format, limits);
  });
  return 0;
}
