/*
 * Keeps one SQLite file open for the active user and runs all work on it as jobs of a single
 * database thread. switchUser records the new user at once, for jobs bound from then on, and
 * queues the switch itself; a job gets the database only if the user it was bound to is the one
 * active on the thread when it runs. Opening resolves the folder on first need, narrows file
 * access, prepares the schema and swaps a damaged file for a fresh one. SharedState may be used
 * from any thread under its mutex, ThreadState by jobs alone.
 */
#include "store/LocalDb.h"

#include "core/io/OwnerOnlyPaths.h"
#include "core/log/Log.h"
#include "core/profile/AppProfile.h"
#include "core/profile/ProfileDirectories.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "store/DamagedStoreRecovery.h"
#include "store/DbWorker.h"
#include "store/LocalDbSchema.h"
#include "store/MarkdownRenderCacheTable.h"

#include <QDateTime>
#include <QDir>

#include <mutex>

namespace yorb::store {

namespace {

// What every thread may read: the databases folder and the user jobs are queued for.
struct SharedState {
  // Guards the fields below and is not recursive: databaseFactory and databaseFilePath take it, so
  // they must not be called while it is held.
  std::mutex mutex;
  bool factoryReady = false;
  // The layer's own default when the platform has no application-support folder.
  QString databasesFolder = QStringLiteral("databases");
  // Runs ahead of ThreadState::activeUser while a switch is still waiting in the queue.
  std::optional<QString> queuedUser;
  // Users whose file was replaced, each kept until takeStoreReplaced removes the mark.
  QSet<QString> replacedStores;
};

// Touched by jobs only, so only on the database thread.
struct ThreadState {
  // May be set while `db` is null, after an open that failed; activeDatabase then tries again.
  std::optional<QString> activeUser;
  std::unique_ptr<SqliteDatabase> db;
};

// Never destroyed: jobs may still run while static objects go away at exit.
SharedState& shared() {
  static auto* s = new SharedState;
  return *s;
}

ThreadState& threadState() {
  static auto* s = new ThreadState;
  return *s;
}

// The destructor body runs before the worker member is destroyed, and the worker finishes its
// queue before joining. The database is therefore closed on the thread that used it.
struct Runtime {
  DbWorker worker;
  ~Runtime() {
    // Queued after everything else, so every job still runs on its file before it is closed.
    worker.post([] { threadState().db.reset(); });
  }
};

// The first call starts the database thread. Unlike the two states above, this object is destroyed
// at exit, which is what triggers the final close.
Runtime& runtime() {
  static Runtime r;
  return r;
}

// Runs on the database thread, so two calls cannot overlap although the lock is released while the
// folder is resolved. A throw leaves factoryReady false, and the next call starts over.
void initFactoryNow() {
  {
    std::lock_guard lock(shared().mutex);
    if (shared().factoryReady) return;
  }
  const core::Outcome<QString> folder = LocalDb::resolveDatabasesFolder();
  std::lock_guard lock(shared().mutex);
  if (folder.ok()) {
    shared().databasesFolder = folder.value();
  } else if (folder.error().message == QLatin1String(core::kNoApplicationSupportDirectory)) {
    // This one error is tolerated: databasesFolder keeps its relative default and the factory
    // still counts as ready.
    core::writeLog(
        QStringLiteral("⚠️ LocalDb: the application support directory is unavailable; "
                       "the local database falls back to a path relative to the "
                       "working directory"));
  } else {
    throw DbError(folder.error().message);
  }
  shared().factoryReady = true;
}

// Opens the file and brings it to a usable state, or throws. On a throw the database object is
// destroyed during unwinding, so the file is closed by the time openUserDatabase moves it aside.
std::unique_ptr<SqliteDatabase> openPreparedDatabase(const QString& path) {
  // The render-cache flag belongs to the open database; a failed open must not leave it set
  // (its table may have been created in a transaction that was rolled back).
  MarkdownRenderCacheTable::clearEnsuredFlag();
  try {
    auto db = std::make_unique<SqliteDatabase>(path);
    {
      SqliteStatement mode = db->prepare("PRAGMA journal_mode = WAL");
      if (!mode.step() || mode.columnText(0) != "wal")
        core::writeLog(QStringLiteral("⚠️ LocalDb: write-ahead log unavailable, using journal "
                                      "mode ") +
                       mode.columnQString(0));
    }
    prepareOpenedDatabase(*db);
    return db;
  } catch (...) {
    MarkdownRenderCacheTable::clearEnsuredFlag();
    throw;
  }
}

std::unique_ptr<SqliteDatabase> openUserDatabase(const QString& userId) {
  // Needed even if initDatabaseFactory was never called, as databaseFilePath fails while the
  // folder is unknown.
  initFactoryNow();
  const core::Outcome<QString> path = LocalDb::databaseFilePath(userId);
  if (!path.ok()) throw DbError(path.error().message);
  if (!core::makeOwnerOnlyFolder(QFileInfo(path.value()).absolutePath()))
    throw DbError(QStringLiteral("cannot create the databases folder for ") + path.value());
  // The messages are the user's alone. SQLite gives the log and shared-memory files it creates
  // the database's mode; those of an earlier run are narrowed here.
  if (!core::restrictFileToOwner(path.value(), true))
    core::writeLog(QStringLiteral("⚠️ LocalDb: cannot make the database private: ") +
                   path.value());
  for (const char* suffix : {"-wal", "-shm"})
    core::restrictFileToOwner(path.value() + QLatin1String(suffix));
  try {
    return openPreparedDatabase(path.value());
  } catch (const DbError& e) {
    // Any other failure leaves the file where it is and goes to the caller.
    if (!isDamagedStoreError(e)) throw;
    core::writeLog(QStringLiteral("❌ LocalDb the database of user ") + userId +
                   QStringLiteral(" cannot be read (") + e.text() +
                   QStringLiteral("); it is moved aside and a fresh one is made"));
    const QString aside = moveDamagedStoreAside(path.value(), QDateTime::currentDateTime());
    core::writeLog(QStringLiteral("⚠️ LocalDb damaged database kept as ") + aside);
    core::restrictFileToOwner(path.value(), true);
  }
  // Outside the try block, so a second failure reaches the caller instead of moving files again.
  // The mark and the toast follow only once the fresh store is open.
  std::unique_ptr<SqliteDatabase> fresh = openPreparedDatabase(path.value());
  {
    std::lock_guard lock(shared().mutex);
    shared().replacedStores.insert(userId);
  }
  announceReplacedStore();
  return fresh;
}

SqliteDatabase& activeDatabase() {
  ThreadState& t = threadState();
  if (!t.activeUser) throw DbError(std::string("LocalDb active user is not set."));
  // Opens on demand, which is how a store recovers after a switch whose open failed.
  if (!t.db) t.db = openUserDatabase(*t.activeUser);
  return *t.db;
}

// Database thread: the switch itself.
bool switchOnThread(const std::optional<QString>& userId) {
  ThreadState& t = threadState();
  // Two empty values are equal as well, so clearing twice does nothing. The active id again gives
  // false even if its file is not open yet.
  if (t.activeUser == userId) return false;
  // The old file is closed before the new user is set, so a failed open cannot leave the previous
  // user's database in use.
  t.db.reset();
  MarkdownRenderCacheTable::clearEnsuredFlag();
  // Set before the open: a failed open leaves the user active, and the next job retries it.
  t.activeUser = userId;
  if (!userId) {
    core::writeLog(QStringLiteral("✅ LocalDb cleared active user namespace"));
    return true;
  }
  t.db = openUserDatabase(*userId);
  core::writeLog(QStringLiteral("✅ LocalDb switched to user namespace: ") + *userId);
  return true;
}

} // namespace

core::Outcome<QString> LocalDb::resolveDatabasesFolder() {
  const core::DirectoryResult base = core::AppProfile::current().isDefault()
                                         ? core::applicationSupportDirectory()
                                         : core::currentProfileDirectory();
  if (!base.ok()) return core::Outcome<QString>::failure(base.error);
  const QString folder = base.path + QStringLiteral("/databases");
  // The parent comes first, so that both levels are made with owner-only access.
  if (!core::makeOwnerOnlyFolder(base.path) || !core::makeOwnerOnlyFolder(folder))
    return core::Outcome<QString>::failure(QStringLiteral("Unable to create databases folder ") +
                                           folder);
  return core::Outcome<QString>::success(folder);
}

// Gives true whenever the job ran without an error, also when the folder was already known.
core::Task<core::Outcome<bool>> LocalDb::initDatabaseFactory() {
  return runSerialized(QStringLiteral("initDatabaseFactory"), [] { initFactoryNow(); });
}

core::Outcome<QString> LocalDb::databaseFactory() {
  std::lock_guard lock(shared().mutex);
  if (!shared().factoryReady)
    return core::Outcome<QString>::failure(
        QStringLiteral("LocalDb database factory is not initialized."));
  return core::Outcome<QString>::success(shared().databasesFolder);
}

// Slashes and dots do not match, so an id such as "../a" is refused and cannot point to another
// folder.
bool LocalDb::isValidUserId(const QString& userId) {
  // Never destroyed: jobs still running at exit use it when they open a file.
  static const auto* rule = new text::EcmaRegex(u"^[A-Za-z0-9_-]{1,64}$");
  return rule->test(userId);
}

core::Outcome<QString> LocalDb::databaseFilePath(const QString& userId) {
  if (!isValidUserId(userId))
    return core::Outcome<QString>::failure(
        QStringLiteral("LocalDb user id is not a plain file name"));
  const core::Outcome<QString> folder = databaseFactory();
  if (!folder.ok()) return folder;
  return core::Outcome<QString>::success(folder.value() + QStringLiteral("/yorb_user_") + userId +
                                         QStringLiteral(".db"));
}

// remove() tells whether the mark was there, so a second call for the same replacement gives
// false.
bool LocalDb::takeStoreReplaced(const QString& userId) {
  std::lock_guard lock(shared().mutex);
  return shared().replacedStores.remove(userId);
}

std::optional<QString> LocalDb::activeUserId() {
  std::lock_guard lock(shared().mutex);
  return shared().queuedUser;
}

core::Task<core::Outcome<bool>> LocalDb::switchUser(std::optional<QString> userId) {
  std::optional<QString> id;
  bool refused = false;
  if (userId) {
    // Surrounding blanks are dropped before the check: " u1 " switches to "u1".
    const QString trimmed = text::trimmed(*userId);
    if (isValidUserId(trimmed))
      id = trimmed;
    else
      refused = true;
  }
  if (refused)
    core::writeLog(QStringLiteral("❌ LocalDb refused a user id that is not a plain file name; "
                                  "no user is active"));
  {
    // Set during the call, ahead of the switch on the database thread, so that withDatabase calls
    // made from now on bind to the new user.
    std::lock_guard lock(shared().mutex);
    shared().queuedUser = id;
  }
  return runSerialized(QStringLiteral("switchUser"), [id, refused] {
    // A refused id leaves `id` empty, so the previous user's file is closed first and the error is
    // thrown afterwards.
    const bool switched = switchOnThread(id);
    if (refused)
      throw DbError(std::string("LocalDb refused a user id that is not a plain file name"));
    return switched;
  });
}

SqliteDatabase* LocalDb::databaseForJob(const std::optional<QString>& user, const QString& opName) {
  // A job queued while nobody was active ends quietly, without a log line.
  if (!user) return nullptr;
  // If a job bound to "a" runs after the switch to "b", it gets null here and never sees the file
  // of "b".
  if (threadState().activeUser != user) {
    core::writeLog(QStringLiteral("ℹ️ LocalDb dropped op=") + opName +
                   QStringLiteral(": it was queued for a user who is no longer active"));
    return nullptr;
  }
  return &activeDatabase();
}

bool LocalDb::onDatabaseThread() {
  return runtime().worker.isWorkerThread();
}

void LocalDb::post(std::function<void()> job) {
  runtime().worker.post(std::move(job));
}

void LocalDb::logNestedRefusal(const QString& opName) {
  core::writeLog(QStringLiteral("❌ LocalDb op=") + opName +
                 QStringLiteral(" was queued from inside a store action; refused"));
}

core::Task<core::Outcome<LocalDbCounts>> LocalDb::tableCounts() {
  // All three counts are read in one job, so no other job can change the tables between them.
  return readOr(
      QStringLiteral("tableCounts"),
      [](SqliteDatabase& db) {
        LocalDbCounts counts;
        counts.sessions = db.queryInt("SELECT COUNT(*) FROM sessions").value_or(0);
        counts.messages = db.queryInt("SELECT COUNT(*) FROM messages").value_or(0);
        counts.users = db.queryInt("SELECT COUNT(*) FROM users").value_or(0);
        return counts;
      },
      LocalDbCounts{});
}

core::Task<core::Outcome<bool>> LocalDb::recreateSchema() {
  return readOr(
      QStringLiteral("recreateSchema"),
      [](SqliteDatabase& db) {
        // The qualifier picks the free function; the bare name would find this member instead. The
        // fallback false stands for a job that had no database.
        store::recreateSchema(db);
        return true;
      },
      false);
}

} // namespace yorb::store
