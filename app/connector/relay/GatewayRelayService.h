#pragma once

// GatewayRelayService: the client of the service's relay gateway ("/gateway"), through which the
// model traffic of local agents is relayed by the service and paid from a wallet in US dollars.
// It keeps no state beyond its own client and the last credential error, and shows nothing: a
// call succeeds only with HTTP 200 and `code` the number 0; every other outcome gives the
// operation's empty result.

#include "connector/relay/GatewayRelayRecords.h"
#include "core/async/Task.h"

#include <QObject>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::http {
class HttpClient;
}

namespace yorb::connector {

class GatewayRelayService : public QObject {
  Q_OBJECT
public:
  static constexpr int kPageSize = 20;

  explicit GatewayRelayService(QObject* parent = nullptr);

  // The registered service; one is created and registered (permanent, for the process) first
  // when there is none, its client bound to the registry's AuthService. The first form uses the
  // process-wide registry.
  static GatewayRelayService* ensureRegistered();
  static GatewayRelayService* ensureRegistered(core::ServiceRegistry& registry);

  // Hands the client to AuthService.bindHttpClient (tests hand in their own binder).
  GatewayRelayService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  core::Task<QList<GatewayAgent>> listAgents();
  core::Task<std::optional<GatewayRelaySettings>> getRelaySettings();
  core::Task<QList<GatewayModel>> listModels();
  core::Task<QList<GatewayTopup>> listTopups();
  core::Task<QList<GatewayLedgerEntry>> listLedger();
  core::Task<std::optional<GatewayWallet>> getWallet();
  // Clears lastCredentialError first; a refusal leaves the service's `msg` there.
  core::Task<std::optional<GatewayRelayCredential>> reissueRelayCredential(QString agentId,
                                                                           QString model);
  core::Task<bool> saveRelaySettings(QString defaultModel, GatewayModelMap modelMap);
  // Makes the gateway the model provider of a newly created local agent.
  core::Task<bool> setAgentProvider(QString agentId);
  core::Task<std::optional<GatewayTopupOrder>> createTopup(QString amount, QString channel,
                                                           QString currency);

  const std::optional<QString>& lastCredentialError() const { return lastCredentialError_; }

  // The path of an agent's sub-resource: the id is one percent-encoded segment, so an id holding
  // "/" or "?" cannot reach another path.
  static QString agentPath(const QString& agentId, const QString& leaf);

private:
  // The reply's `data` when the status is 200 and `code` the number 0; none otherwise.
  core::Task<std::optional<http::HttpResponse>> call(http::HttpRequestOptions options);

  http::HttpClient* client_;
  std::optional<QString> lastCredentialError_;
};

// True for HTTP 200 with an object body whose `code` is the number 0.
bool gatewayReplyAccepted(const http::HttpResponse& response);

} // namespace yorb::connector
