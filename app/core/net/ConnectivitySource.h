#pragma once

// The network connectivity as the reconnect service reads it: the kinds of connection present
// now, and a stream of changes. The platform's source is QNetworkInformation where a backend
// loads; where none does, a fallback reports "other" once and never changes, so nothing is ever
// triggered by it.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/enums/EnumText.h"

#include <QList>
#include <QNetworkInformation>
#include <QObject>

#include <functional>
#include <memory>

namespace yorb::core {

YORB_ENUM(ConnectivityKind, bluetooth, wifi, ethernet, mobile, vpn, other, none)

class ConnectivitySource {
public:
  using Listener = std::function<void(const QList<ConnectivityKind>& kinds)>;
  virtual ~ConnectivitySource() = default;
  virtual Task<Outcome<QList<ConnectivityKind>>> checkConnectivity() = 0;
  // One listener, for the life of the source.
  virtual void listen(Listener listener) = 0;
};

// What QNetworkInformation's reachability and transport mean as connection kinds: "none" when
// the network is gone, else the transport ("other" when it is unknown).
QList<ConnectivityKind> connectivityKindsFor(QNetworkInformation::Reachability reachability,
                                             QNetworkInformation::TransportMedium medium);

// The platform's source (see above).
std::shared_ptr<ConnectivitySource> platformConnectivitySource();

} // namespace yorb::core
