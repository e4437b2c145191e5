/*
 * Lists the profiles, finds out which have a live process, and starts or activates one. A listing
 * merges two fixed names with the folders on disk and runs one load per name; each load reads the
 * stored session and probes the port unless the profile is the current one. Opening a profile
 * probes with activation first and spawns a process only when nothing answered, while adding an
 * account lists first and then spawns an unused number. Folders and processes are reached through
 * the environment's members, so they can be replaced; the sockets connect to this machine only.
 */
#include "settings/ProfileInstanceManager.h"

#include "auth/ProfileLocalStore.h"
#include "core/TestRun.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "core/profile/ActivationServer.h"
#include "core/profile/AppProfile.h"
#include "core/text/TextTrim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace yorb::settings {

namespace {

using core::Outcome;
using core::Task;

// True once `done` of the socket fires; false on a socket error or after `ms`.
template <class Signal> Task<bool> socketReaches(QTcpSocket* socket, Signal done, int ms) {
  // The promise is shared because three handlers may settle it: the awaited signal, a socket error
  // and the timer.
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  const auto settle = [promise](bool reached) {
    // The first handler to settle wins. A timer that fires after the connection was made must not
    // add a second result to a finished promise.
    if (promise->future().isFinished()) return;
    promise->addResult(reached);
    promise->finish();
  };
  // The connections and the timer go with this frame, however the wait ends.
  QObject context;
  QObject::connect(socket, done, &context, [settle] { settle(true); });
  QObject::connect(socket, &QAbstractSocket::errorOccurred, &context, [settle] { settle(false); });
  QTimer::singleShot(ms, &context, [settle] { settle(false); });
  const std::optional<bool> reached = co_await core::awaitFuture(promise->future());
  // A future that ends without a value counts as not reached.
  co_return reached.value_or(false);
}

// Current first, then "default", then by name in code-unit order.
bool listedBefore(const ProfileInstanceInfo& a, const ProfileInstanceInfo& b) {
  // Each test decides only when the two sides differ, which keeps the order strict as std::sort
  // requires. With "work" current, the names "alpha", "default" and "work" come out as "work",
  // "default", "alpha".
  if (a.isCurrent != b.isCurrent) return a.isCurrent;
  const QLatin1String defaultName(core::kDefaultProfileName);
  if ((a.name == defaultName) != (b.name == defaultName)) return a.name == defaultName;
  return a.name < b.name;
}

} // namespace

ProfileInstanceManager::ProfileInstanceManager(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  Environment& e = environment_;
  // Every empty callback and the spawner are filled here, so the methods below call them without
  // checking.
  if (!e.isTestRun) e.isTestRun = [] { return isTestRun(); };
  if (!e.currentProfile) e.currentProfile = [] { return core::AppProfile::current().name; };
  if (!e.profilesRoot) e.profilesRoot = core::profilesRootDirectory;
  if (!e.profileDirectory) e.profileDirectory = core::profileDirectory;
  if (!e.spawner) e.spawner = std::make_shared<core::DetachedProcessSpawner>();
  if (!e.executablePath) e.executablePath = [] { return QCoreApplication::applicationFilePath(); };
  if (!e.processEnvironment) e.processEnvironment = QProcessEnvironment::systemEnvironment;
}

ProfileInstanceManager::~ProfileInstanceManager() = default;

QString ProfileInstanceManager::profilesFolder() const {
  // The error text is lost here; callers can only tell that the path is empty.
  const core::DirectoryResult root = environment_.profilesRoot();
  return root.ok() ? root.path : QString();
}

QString ProfileInstanceManager::profileFolder(const QString& name) const {
  const core::DirectoryResult folder = environment_.profileDirectory(name);
  return folder.ok() ? folder.path : QString();
}

Task<Outcome<QList<ProfileInstanceInfo>>> ProfileInstanceManager::listProfiles() {
  co_await core::bindTo(this);
  using Listed = Outcome<QList<ProfileInstanceInfo>>;
  if (environment_.isTestRun()) co_return Listed::success({});
  const QString current = currentProfile();
  // "default" and the current profile are listed even when they have no folder yet. The contains()
  // checks keep a name from appearing twice, once from here and once from its folder.
  QStringList names{QString::fromLatin1(core::kDefaultProfileName)};
  if (!names.contains(current)) names << current;

  const core::DirectoryResult root = environment_.profilesRoot();
  if (!root.ok()) co_return Listed::failure(root.error);
  const QDir folder(root.path);
  if (folder.exists()) {
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      // Folders whose names are not valid profile names are skipped, and the normalised form of
      // the name is what gets listed.
      const std::optional<QString> name = core::isValidProfileName(entry);
      if (name && !names.contains(*name)) names << *name;
    }
  }

  // All loads are started before the first one is awaited, so their probes wait side by side and
  // silent profiles do not add up their timeouts.
  std::vector<Task<ProfileInstanceInfo>> loads;
  for (const QString& name : names)
    loads.push_back(loadInstanceInfo(name));
  QList<ProfileInstanceInfo> rows;
  for (Task<ProfileInstanceInfo>& load : loads)
    rows << co_await load;
  std::sort(rows.begin(), rows.end(), listedBefore);
  co_return Listed::success(std::move(rows));
}

// The name is taken by value so that the coroutine's frame owns it across every suspension.
Task<ProfileInstanceInfo> ProfileInstanceManager::loadInstanceInfo(QString name) {
  co_await core::bindTo(this);
  ProfileInstanceInfo info;
  info.name = name;
  const core::DirectoryResult root = environment_.profilesRoot();
  if (root.ok()) {
    const QString file = root.path + QLatin1Char('/') + name + QLatin1Char('/') +
                         QLatin1String(auth::kAuthSessionFileName);
    // Checking first means that a profile without a stored session simply gets no display name.
    if (QFileInfo::exists(file)) {
      const std::shared_ptr<auth::ProfileLocalStore> store = auth::ProfileLocalStore::load(file);
      std::optional<QString> displayName = store->getString(QStringLiteral("nickname"));
      if (!displayName) displayName = store->getString(QStringLiteral("username"));
      info.displayName = displayName;
    }
  } else {
    // An unavailable root costs only the display name: the row is still returned, with its running
    // state found below.
    core::writeLog(
        QStringLiteral("⚠️ Load instance info for \"%1\" failed: %2").arg(name, root.error));
  }
  info.isCurrent = name == currentProfile();
  // The current profile needs no probe, since this very process is the proof that it runs.
  if (info.isCurrent) {
    info.isRunning = true;
  } else {
    Task<bool> probe = probeInstance(name);
    info.isRunning = co_await probe;
  }
  co_return info;
}

// Answers false when the folder, the endpoint or the connection cannot be had, so callers cannot
// tell these cases apart. Without an endpoint no socket is opened at all.
Task<bool> ProfileInstanceManager::probeInstance(QString name, bool activate) {
  co_await core::bindTo(this);
  const core::DirectoryResult folder = environment_.profileDirectory(name);
  if (!folder.ok()) co_return false;
  const std::optional<core::IpcEndpoint> endpoint = core::readIpcEndpoint(folder.path);
  if (!endpoint) co_return false;

  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), endpoint->port);
  Task<bool> connecting =
      socketReaches(&socket, &QTcpSocket::connected, environment_.probeTimeoutMs);
  // A socket that is already connected would not emit connected() again, so the wait is skipped in
  // that state.
  if (socket.state() != QAbstractSocket::ConnectedState) {
    const bool connected = co_await connecting;
    if (!connected) co_return false;
  }
  if (activate) {
    // The proof goes ahead of the activation line because the instance reads nothing before it.
    socket.write(endpoint->proofLine() + core::kActivateLine + '\n');
    socket.flush();
  }
  // Closing waits for what is still to be written; the socket must live until it is gone.
  Task<bool> closing =
      socketReaches(&socket, &QTcpSocket::disconnected, environment_.probeTimeoutMs);
  // The wait for disconnected() is set up before this call, which can close the socket at once
  // when nothing is left to write. Otherwise the socket passes through a closing state and the
  // wait is needed. Its outcome is ignored: the profile has already answered by connecting.
  socket.disconnectFromHost();
  if (socket.state() != QAbstractSocket::UnconnectedState) co_await closing;
  co_return true;
}

Task<Outcome<void>> ProfileInstanceManager::spawnInstance(QString name) {
  co_await core::bindTo(this);
  // This is a copy, so setting the profile variable affects the child and not this process. The
  // child gets the name twice, as a variable and as an argument.
  QProcessEnvironment environment = environment_.processEnvironment();
  environment.insert(QString::fromLatin1(core::kProfileEnvironmentVariable), name);
  const QStringList arguments{QString::fromLatin1(core::kProfileArgumentPrefix) + name};
  const Outcome<void> started =
      environment_.spawner->startDetached(environment_.executablePath(), arguments, environment);
  if (started.ok())
    core::writeLog(QStringLiteral("✅ Spawned instance for profile \"%1\"").arg(name));
  co_return started;
}

Task<Outcome<void>> ProfileInstanceManager::addAccountWindow() {
  co_await core::bindTo(this);
  // The listing also probes the other profiles, though only the names are used here. If it fails,
  // nothing is spawned and its error is passed on.
  Task<Outcome<QList<ProfileInstanceInfo>>> listing = listProfiles();
  const Outcome<QList<ProfileInstanceInfo>> listed = co_await listing;
  if (!listed.ok()) co_return Outcome<void>::fromError(listed.error());
  QSet<QString> taken;
  for (const ProfileInstanceInfo& info : listed.value())
    taken.insert(info.name);
  int number = kFirstNewProfileNumber;
  // Takes the lowest free number: with "profile-2" and "profile-4" taken, 2 is skipped and
  // "profile-3" is started.
  while (taken.contains(QString::fromLatin1(kNewProfilePrefix) + QString::number(number)))
    ++number;
  Task<Outcome<void>> spawn =
      spawnInstance(QString::fromLatin1(kNewProfilePrefix) + QString::number(number));
  co_return co_await spawn;
}

Task<Outcome<void>> ProfileInstanceManager::openInstance(QString name) {
  co_await core::bindTo(this);
  const std::optional<QString> normalised = core::isValidProfileName(name);
  // Both an invalid name and the current profile report success without doing anything, so success
  // does not mean that a process was started.
  if (!normalised || *normalised == currentProfile()) co_return Outcome<void>::success();
  // One connection both finds out whether the instance runs and tells it to come forward; only a
  // failed probe leads to a spawn.
  Task<bool> probe = probeInstance(*normalised, true);
  if (co_await probe) co_return Outcome<void>::success();
  Task<Outcome<void>> spawn = spawnInstance(*normalised);
  co_return co_await spawn;
}

} // namespace yorb::settings
