#pragma once
// Fresh memory is paid for with a page fault per page the first time it is touched, which on
// some machines (virtual ones above all) costs several microseconds a page. A process that
// handles bodies of tens of megabytes again and again keeps what it freed for the next one
// instead of handing it back to the system and faulting it in again.
#include <cstddef>

namespace velnor {

// Keeps up to `bytes` of freed memory per allocation arena, and serves blocks up to 32 MB from
// the arenas (which keep them) rather than from mappings of their own (which are returned
// whole). With `arenas` > 0, threads share at most that many arenas, so what one thread freed
// serves the next request on another. Call once, early in main. Does nothing where the C
// library has no such settings.
void keepFreedMemory(size_t bytes, int arenas = 0);

}  // namespace velnor
