#pragma once

// Shared pieces of the store tests: awaiting a task with a limit, capturing log lines, and raw
// access to database files for fixtures and checks.

#include "core/async/Task.h"
#include "core/log/Log.h"
#include "store/LocalDb.h"
#include "store/SqliteDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <mutex>
#include <optional>

namespace yorb::store::test {

// Runs the event loop until the task has ended; none when it did not within the limit (the
// continuation never ran), so a caller's QVERIFY fails instead of hanging.
template <class T> std::optional<T> awaitTask(const core::Task<T>& task, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!task.isFinished() && timer.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!task.isFinished()) return std::nullopt;
  return task.result();
}

// Log lines written while it lives (from any thread).
struct LogCapture {
  mutable std::mutex mutex;
  QStringList lines;
  LogCapture() {
    core::setLogHook([this](const QString& line) {
      std::lock_guard lock(mutex);
      lines << line;
    });
  }
  ~LogCapture() { core::setLogHook({}); }
  int count(const QString& text) const {
    std::lock_guard lock(mutex);
    int n = 0;
    for (const QString& l : lines)
      n += l.contains(text) ? 1 : 0;
    return n;
  }
  QStringList all() const {
    std::lock_guard lock(mutex);
    return lines;
  }
};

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
