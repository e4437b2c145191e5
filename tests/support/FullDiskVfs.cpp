/*
 * Puts a thin layer over SQLite's default file system so that writes can be made to fail on
 * demand. The constructor registers the layer as the new default; from then on xOpen hands SQLite
 * a ShimFile whose methods pass each call to the real file stored behind it. Only xWrite looks at
 * `full`, so the flag also acts on files already open. The layer's state is global, so only one
 * FullDiskVfs may live at a time.
 */
#include "FullDiskVfs.h"

#include <sqlite3.h>

#include <cstring>

namespace yorb::test {

std::atomic<bool> FullDiskVfs::full{false};

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;

// The shim's file: its own methods in front, the real file's state right after it.
struct ShimFile {
  // Must stay the first member: SQLite knows the file only as a sqlite3_file*, and shimOf casts
  // that pointer back.
  sqlite3_file base;
  // The first byte after this struct; szOsFile below makes SQLite allocate room for both parts.
  sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shimOf(sqlite3_file* f) {
  return reinterpret_cast<ShimFile*>(f);
}
const sqlite3_io_methods* innerMethods(sqlite3_file* f) {
  return shimOf(f)->inner()->pMethods;
}

int xClose(sqlite3_file* f) {
  const sqlite3_io_methods* m = innerMethods(f);
  // Without methods the real system has no open file here, so there is nothing to close.
  return m ? m->xClose(shimOf(f)->inner()) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return innerMethods(f)->xRead(shimOf(f)->inner(), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  // Refused before the real file is touched, so no part of the buffer lands; truncating and
  // syncing still go through.
  if (FullDiskVfs::full) return SQLITE_FULL;
  return innerMethods(f)->xWrite(shimOf(f)->inner(), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return innerMethods(f)->xTruncate(shimOf(f)->inner(), size);
}
int xSync(sqlite3_file* f, int flags) {
  return innerMethods(f)->xSync(shimOf(f)->inner(), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return innerMethods(f)->xFileSize(shimOf(f)->inner(), size);
}
int xLock(sqlite3_file* f, int level) {
  return innerMethods(f)->xLock(shimOf(f)->inner(), level);
}
int xUnlock(sqlite3_file* f, int level) {
  return innerMethods(f)->xUnlock(shimOf(f)->inner(), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return innerMethods(f)->xCheckReservedLock(shimOf(f)->inner(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return innerMethods(f)->xFileControl(shimOf(f)->inner(), op, arg);
}
int xSectorSize(sqlite3_file* f) {
  return innerMethods(f)->xSectorSize(shimOf(f)->inner());
}
int xDeviceCharacteristics(sqlite3_file* f) {
  return innerMethods(f)->xDeviceCharacteristics(shimOf(f)->inner());
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return innerMethods(f)->xShmMap(shimOf(f)->inner(), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return innerMethods(f)->xShmLock(shimOf(f)->inner(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
  innerMethods(f)->xShmBarrier(shimOf(f)->inner());
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return innerMethods(f)->xShmUnmap(shimOf(f)->inner(), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return innerMethods(f)->xFetch(shimOf(f)->inner(), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return innerMethods(f)->xUnfetch(shimOf(f)->inner(), offset, page);
}

// Entries are positional and must keep SQLite's order; version 3 announces the shared-memory and
// fetch methods at the end.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  ShimFile* s = shimOf(file);
  // SQLite calls xClose on a file whose methods are set even when its open failed, so they stay
  // null until the real open has succeeded.
  s->base.pMethods = nullptr;
  const int rc = real->xOpen(real, name, s->inner(), flags, outFlags);
  // Only a file the real system opened is closed through the shim.
  if (rc == SQLITE_OK && s->inner()->pMethods) s->base.pMethods = &kMethods;
  return rc;
}

} // namespace

FullDiskVfs::FullDiskVfs() {
  full = false;
  real = sqlite3_vfs_find(nullptr);
  // The copy keeps the real system's other callbacks, such as deleting files; only the fields set
  // below differ.
  shim = *real;
  shim.zName = "yorb_full_disk";
  // With a ShimFile of 8 bytes and a real size of 120, SQLite allocates 128 and the real state
  // starts at byte 8.
  shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
  shim.xOpen = xOpen;
  shim.pNext = nullptr;
  // The 1 makes it the default, so connections that name no file system open through it.
  sqlite3_vfs_register(&shim, 1);
}

FullDiskVfs::~FullDiskVfs() {
  full = false;
  sqlite3_vfs_unregister(&shim);
}

} // namespace yorb::test
