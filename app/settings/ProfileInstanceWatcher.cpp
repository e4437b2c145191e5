/*
 * Turns folder changes and lost connections to running instances into one delayed changed()
 * signal. Both sources feed the same debouncer, so a burst of events is reported together. The
 * watcher does not work out what changed: the owner reads the list again and calls watch() with
 * the new folders and instances.
 */
#include "settings/ProfileInstanceWatcher.h"

#include "core/async/Debouncer.h"
#include "core/profile/ActivationServer.h"

#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QTcpSocket>

namespace yorb::settings {

ProfileInstanceWatcher::ProfileInstanceWatcher(QObject* parent)
    : QObject(parent), files_(new QFileSystemWatcher(this)),
      pause_(new core::Debouncer(
          kProfileChangePauseMs, [this] { Q_EMIT changed(); }, this)) {
  // Directory watches do not reach into subfolders. The root shows new profile folders, but a file
  // written inside a profile is noticed only because that folder is watched too.
  connect(files_, &QFileSystemWatcher::directoryChanged, pause_, &core::Debouncer::schedule);
}

void ProfileInstanceWatcher::watch(const QString& root, const QStringList& folders,
                                   const QStringList& running) {
  // QFileSystemWatcher warns about empty lists, hence the checks before removing and adding.
  if (const QStringList watched = files_->directories(); !watched.isEmpty())
    files_->removePaths(watched);
  QStringList paths = folders;
  if (!root.isEmpty()) paths.prepend(root);
  paths.removeAll(QString());
  if (!paths.isEmpty()) files_->addPaths(paths);

  for (QTcpSocket* peer : std::as_const(peers_)) {
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
  }
  peers_.clear();
  for (const QString& folder : running) {
    const std::optional<core::IpcEndpoint> endpoint = core::readIpcEndpoint(folder);
    if (!endpoint) continue;
    auto* peer = new QTcpSocket(this);
    // The instance's activation server keeps the connection until its process ends.
    connect(peer, &QTcpSocket::disconnected, pause_, &core::Debouncer::schedule);
    // An instance that ended before this connection was made reports an error rather than a
    // disconnect.
    connect(peer, &QTcpSocket::errorOccurred, pause_, &core::Debouncer::schedule);
    peer->connectToHost(QHostAddress(QHostAddress::LocalHost), endpoint->port);
    // The instance reads nothing before the owner's proof; sent first, it keeps the line open.
    if (const QByteArray proof = endpoint->proofLine(); !proof.isEmpty()) peer->write(proof);
    peers_ << peer;
  }
}

} // namespace yorb::settings
