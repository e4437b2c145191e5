/*
 * Reports the kinds of network connection, either from Qt's QNetworkInformation or from a source
 * that stays at "other". platformConnectivitySource chooses between the two once, when it is
 * called. In the Qt-backed source both the one-time check and the change signals go through
 * current(), so they translate the state in the same way.
 */
#include "core/net/ConnectivitySource.h"

#include "core/log/Log.h"

namespace yorb::core {

namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

class NetworkInformationSource : public ConnectivitySource {
public:
  explicit NetworkInformationSource(QNetworkInformation* info) : info_(info) {}
  ~NetworkInformationSource() override {
    QObject::disconnect(reachability_);
    QObject::disconnect(medium_);
  }

  Task<Outcome<QList<ConnectivityKind>>> checkConnectivity() override {
    co_return Outcome<QList<ConnectivityKind>>::success(current());
  }

  void listen(Listener listener) override {
    listener_ = std::move(listener);
    const auto changed = [this] {
      // The state is read afresh at each signal, and an empty listener silences the source.
      if (listener_) listener_(current());
    };
    // Reachability and transport are separate signals. A switch that alters both calls the
    // listener twice, possibly with equal lists, so a listener has to cope with repeats.
    reachability_ =
        QObject::connect(info_, &QNetworkInformation::reachabilityChanged, info_, changed);
    medium_ = QObject::connect(info_, &QNetworkInformation::transportMediumChanged, info_, changed);
  }

private:
  QList<ConnectivityKind> current() const {
    return connectivityKindsFor(info_->reachability(), info_->transportMedium());
  }

  QNetworkInformation* info_;
  Listener listener_;
  QMetaObject::Connection reachability_;
  QMetaObject::Connection medium_;
};

class UnchangingSource : public ConnectivitySource {
public:
  Task<Outcome<QList<ConnectivityKind>>> checkConnectivity() override {
    co_return Outcome<QList<ConnectivityKind>>::success({ConnectivityKind::other});
  }
  void listen(Listener) override {}
};

} // namespace

QList<ConnectivityKind> connectivityKindsFor(Reachability reachability, Medium medium) {
  // Only Disconnected means no network. Any other reachability, Unknown included, is judged by the
  // transport: Local with WiFi gives wifi, Unknown with Unknown gives other.
  if (reachability == Reachability::Disconnected) return {ConnectivityKind::none};
  switch (medium) {
  case Medium::Ethernet:
    return {ConnectivityKind::ethernet};
  case Medium::Cellular:
    return {ConnectivityKind::mobile};
  case Medium::WiFi:
    return {ConnectivityKind::wifi};
  case Medium::Bluetooth:
    return {ConnectivityKind::bluetooth};
  case Medium::Unknown:
    break;
  }
  return {ConnectivityKind::other};
}

std::shared_ptr<ConnectivitySource> platformConnectivitySource() {
  // The backend must be loaded first, because instance() is null until one is.
  if (QNetworkInformation::loadDefaultBackend()) {
    if (QNetworkInformation* info = QNetworkInformation::instance())
      return std::make_shared<NetworkInformationSource>(info);
  }
  writeLog(
      QStringLiteral("ℹ️ No network information backend; connectivity changes are not seen"));
  return std::make_shared<UnchangingSource>();
}

} // namespace yorb::core
