/*
 * Puts a layer of its own between SQLite and the default VFS, so that database writes and syncs
 * fail while a FailingFiles object is armed for them. installFailingSqliteFiles copies the default
 * VFS, swaps in shimOpen and registers the copy as the new default. Files opened through it carry
 * shimMethods, which pass calls on to the real file unless a failure is armed or a page mapping is
 * asked for. The callbacks reach the real VFS and the fake through globals, which must be set
 * before a file is opened.
 */
#include "core/platform/failing_sqlite.h"

#include <sqlite3.h>

#include "core/base/error.h"

namespace velnor {
namespace {

// Each open file: ours first, the real layer's right behind it.
struct ShimFile {
  // Must stay the first member: SQLite passes back a pointer to the start of the block, and real()
  // casts that pointer to ShimFile.
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_vfs* realVfs = nullptr;
FailingFiles* fake = nullptr;
sqlite3_vfs shimVfs;

sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<ShimFile*>(f)->real;
}

int shimClose(sqlite3_file* f) {
  return real(f)->pMethods->xClose(real(f));
}
int shimRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return real(f)->pMethods->xRead(real(f), out, n, at);
}
int shimWrite(sqlite3_file* f, const void* bytes, int n, sqlite3_int64 at) {
  // armed() only asks: a failure here is not added to failures() and uses up none of the `times`
  // given to failAt.
  if (fake->armed(FileStep::Write)) return SQLITE_FULL;
  return real(f)->pMethods->xWrite(real(f), bytes, n, at);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return real(f)->pMethods->xTruncate(real(f), size);
}
int shimSync(sqlite3_file* f, int flags) {
  if (fake->armed(FileStep::Flush)) return SQLITE_IOERR_FSYNC;
  return real(f)->pMethods->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return real(f)->pMethods->xFileSize(real(f), size);
}
int shimLock(sqlite3_file* f, int level) {
  return real(f)->pMethods->xLock(real(f), level);
}
int shimUnlock(sqlite3_file* f, int level) {
  return real(f)->pMethods->xUnlock(real(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int shimSectorSize(sqlite3_file* f) {
  return real(f)->pMethods->xSectorSize(real(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) {
  real(f)->pMethods->xShmBarrier(real(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag) {
  return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
// No memory-mapped pages: every change then goes through xWrite.
int shimFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  return SQLITE_OK;
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 at, void* page) {
  return real(f)->pMethods->xUnfetch(real(f), at, page);
}

const sqlite3_io_methods shimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* shim = reinterpret_cast<ShimFile*>(file);
  // SQLite calls xClose after a failed open if pMethods is set, so it starts as null and is filled
  // in only when the real layer has set its own.
  shim->base.pMethods = nullptr;
  shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
  int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
  if (shim->real->pMethods) shim->base.pMethods = &shimMethods;
  return rc;
}

}  // namespace

void installFailingSqliteFiles(FailingFiles& files) {
  // A second call changes nothing; the first `files` stays in use.
  if (fake) return;
  realVfs = sqlite3_vfs_find(nullptr);
  if (!realVfs || realVfs->iVersion < 1)
    throw Error::database("SQLite has no file layer to put the failing files in front of");
  fake = &files;
  // Everything but opening goes straight to the real layer, which reads only its own fields.
  shimVfs = *realVfs;
  shimVfs.pNext = nullptr;
  shimVfs.zName = "velnor-failing";
  // SQLite allocates this many bytes per open file. With 8-byte pointers ShimFile takes 16, so the
  // real layer's part begins at offset 16, where shimOpen points `real`.
  shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
  shimVfs.xOpen = shimOpen;
  if (sqlite3_vfs_register(&shimVfs, 1) != SQLITE_OK)
    throw Error::database("SQLite refused the failing files");
}

}  // namespace velnor
