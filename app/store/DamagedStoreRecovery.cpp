/*
 * Tells whether an SQLite error means an unreadable file, renames such a file and its logs to a
 * free name, and queues a toast about the replacement. The functions share no state: a caller
 * checks the error, moves the files, opens a new store and announces it last. The move works on
 * paths alone, so the database has to be closed before it.
 */
#include "store/DamagedStoreRecovery.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace yorb::store {

bool isDamagedStoreError(const DbError& error) {
  // Extended codes carry the primary one in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff is 11, SQLITE_CORRUPT.
  const int primary = error.sqliteCode() & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QString moveDamagedStoreAside(const QString& path, const QDateTime& now) {
  const QFileInfo info(path);
  const QString stem = info.absolutePath() + u'/' + info.completeBaseName() +
                       QStringLiteral(".damaged-") +
                       now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // A name counts as taken if any of its three files exists, as the logs move along under the same
  // name.
  const auto taken = [](const QString& base) {
    for (const char* suffix : {"", "-wal", "-shm"})
      if (QFileInfo::exists(base + QLatin1String(suffix))) return true;
    return false;
  };
  QString aside = stem + QStringLiteral(".db");
  for (int n = 2; taken(aside); ++n)
    aside = stem + u'-' + QString::number(n) + QStringLiteral(".db");
  if (!QFile::rename(path, aside))
    throw DbError(QStringLiteral("cannot move the damaged database aside: ") + path);
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString log = path + QLatin1String(suffix);
    // A log left behind would be replayed into the fresh file.
    if (QFileInfo::exists(log) && !QFile::rename(log, aside + QLatin1String(suffix)) &&
        !QFile::remove(log))
      throw DbError(QStringLiteral("cannot move the log of the damaged database aside: ") + log);
  }
  return aside;
}

void announceReplacedStore() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // Queued to the application object's thread, so the database thread does not wait for the toast.
  QMetaObject::invokeMethod(
      app, [] { core::requestToast(i18n::tr(u"store_history_refetching"), false); },
      Qt::QueuedConnection);
}

} // namespace yorb::store
