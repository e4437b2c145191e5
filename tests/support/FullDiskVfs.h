#pragma once

// A full disk for the store: while one of these lives, every file SQLite opens afterwards is
// opened through a file system whose writes fail as a full disk's do (SQLITE_FULL) while `full`
// is set; reads work. The store's open file must be opened after it is made (switch the user
// away and back), and closed before it goes.

#include <atomic>

namespace yorb::test {

class FullDiskVfs {
public:
  FullDiskVfs();
  ~FullDiskVfs();
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  static std::atomic<bool> full;
};

} // namespace yorb::test
