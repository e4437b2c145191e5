#pragma once

// The links the operating system opens with the application: the one it was started with and
// those that arrive while it runs. On this desktop they come as command-line arguments (a desktop
// entry's "yorb" scheme handler passes the link as one), and a second process of the same profile
// hands its links over to the running one (ActivationServer).

#include "core/async/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::core {

class ActivationServer;

class DeepLinkSource : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The link that started the application, or none.
  virtual Task<std::optional<QString>> initialLink() = 0;

Q_SIGNALS:
  void linkReceived(const QString& link);
  void streamError(const QString& error);
};

// The first link among the process arguments; later links from the activation listener.
class LaunchDeepLinkSource final : public DeepLinkSource {
  Q_OBJECT
public:
  LaunchDeepLinkSource(QStringList arguments, ActivationServer* server, QObject* parent = nullptr);

  Task<std::optional<QString>> initialLink() override;

private:
  QStringList links_;
};

} // namespace yorb::core
