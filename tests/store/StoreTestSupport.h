#pragma once

// Shared pieces of the store tests: raw access to database files for fixtures and checks (the
// task and log helpers come from the shared test support).

#include "TestAwait.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QtTest>

namespace yorb::store::test {

using yorb::test::awaitTask;
using yorb::test::LogCapture;

// Points the application-support folder at a fresh temporary folder and prepares LocalDb.
inline void prepareStore(QTemporaryDir& dir) {
  QVERIFY(dir.isValid());
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  const auto ready = awaitTask(LocalDb::initDatabaseFactory());
  QVERIFY(ready && ready->ok());
}

inline QString filePathFor(const QString& userId) {
  const auto path = LocalDb::databaseFilePath(userId);
  return path.ok() ? path.value() : QString();
}

inline void execAll(const QString& path, const QStringList& statements) {
  SqliteDatabase db(path);
  for (const QString& sql : statements)
    db.exec(sql.toStdString());
}

inline QStringList columnsOf(SqliteDatabase& db, const char* table) {
  QStringList names;
  SqliteStatement st = db.prepare("SELECT name FROM pragma_table_info(?)");
  st.bind(1, table);
  while (st.step())
    names << st.columnQString(0);
  return names;
}

inline QStringList namesOf(SqliteDatabase& db, const char* type) {
  QStringList names;
  SqliteStatement st = db.prepare("SELECT name FROM sqlite_master WHERE type = ? AND name NOT "
                                  "LIKE 'sqlite_%' ORDER BY name");
  st.bind(1, type);
  while (st.step())
    names << st.columnQString(0);
  return names;
}

inline QString firstText(SqliteDatabase& db, const QString& sql) {
  SqliteStatement st = db.prepare(sql.toStdString());
  return st.step() ? st.columnQString(0) : QStringLiteral("<no row>");
}

} // namespace yorb::store::test
