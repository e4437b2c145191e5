#pragma once

// Tells when the list of profiles may have changed under the instances settings section: a
// profile folder appears, an instance starts (it writes its activation port), someone signs in
// or out (the stored session is written), or a running instance ends (its activation port stops
// answering: a held connection to it closes). Changes are reported once they pause.

#include <QList>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTcpSocket;

namespace yorb::core {
class Debouncer;
}

namespace yorb::settings {

inline constexpr int kProfileChangePauseMs = 150;

class ProfileInstanceWatcher : public QObject {
  Q_OBJECT
public:
  explicit ProfileInstanceWatcher(QObject* parent = nullptr);

  // Watches `root` and each folder; holds a connection to each folder in `running` (the other
  // instances that answered). Replaces what was watched before.
  void watch(const QString& root, const QStringList& folders, const QStringList& running);

Q_SIGNALS:
  void changed();

private:
  QFileSystemWatcher* files_;
  QList<QTcpSocket*> peers_;
  core::Debouncer* pause_;
};

} // namespace yorb::settings
