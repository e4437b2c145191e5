#pragma once

// A user's database that SQLite cannot read as a database (its header overwritten, the file cut
// short) fails every store operation for good, and with them the sync that would fetch what the
// user missed. Such a file is moved aside, never deleted, and the user gets a fresh store that
// the service fills again as on a new device. Database thread only, except announceReplacedStore.

#include "store/SqliteDatabase.h"

#include <QDateTime>
#include <QString>

namespace yorb::store {

// Whether the open of a file failed because the file is no database or a damaged one, the only
// failures that replace a store: a full disk, a lock or a missing permission never do. The check
// is what the open reads anyway (header, schema, version); a full quick_check would read every
// page at every start (about 2 ms per MB).
bool isDamagedStoreError(const DbError& error);

// Moves the file and its -wal and -shm beside it under "<name>.damaged-<yyyyMMdd-HHmmss>[-n].db"
// (the log files keep their suffix after it), so that nothing of it is lost and SQLite can still
// open the copy. Gives the new path of the database file; throws DbError when the file cannot be
// moved (then the logs stay too).
QString moveDamagedStoreAside(const QString& path, const QDateTime& now);

// Tells the user, once for this replacement, on the UI thread, that the local history is being
// fetched again.
void announceReplacedStore();

} // namespace yorb::store
