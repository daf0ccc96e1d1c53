#include "core/base/memory_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velnor {

void keepFreedMemory(size_t bytes, int arenas) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the C library accepts
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes));
  if (arenas > 0) mallopt(M_ARENA_MAX, arenas);
#else
  (void)bytes;
  (void)arenas;
#endif
}

}  // namespace velnor
