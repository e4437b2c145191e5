#pragma once

// The client of the eggs marketplace: searches the published eggs (agents and skills that can be
// installed into the user's agents) page by page and posts install requests, on its own HTTP
// client bound to the signed-in session. Registered as "EggMarketService".

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::agents {

// One marketplace item. The colour and the emoji take their defaults only when the key is missing
// or null: a present empty text stays empty.
struct Egg {
  QString id;
  QString name;
  QString description;
  QString color = QStringLiteral("#D97706");
  QString emoji = QStringLiteral("🌍");
  QString vibe;
  bool canCreateAgent = false;
  QStringList existingAgentClientTypes;
  qint64 version = 0;
  qint64 installCount = 0;

  static Egg fromJson(const json::Json& item);
  bool operator==(const Egg&) const = default;
};

struct EggSearchPage {
  qint64 page = 0;
  bool hasMore = false;
  QList<Egg> eggs;

  static EggSearchPage fromJson(const json::Json& data);
};

struct EggInstallCandidate {
  QString agentId;
};

struct EggInstallResult {
  QString status;
  QString sessionId;
  QString executorAgentId;
  QList<EggInstallCandidate> candidates;

  static EggInstallResult fromJson(const json::Json& data);
  // The service needs an executor agent chosen before it can go on.
  bool choosesExecutor() const;
};

class EggMarketService : public QObject {
  Q_OBJECT
public:
  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kReceiveTimeoutMs = 15000;

  // Its client starts on the built-in REST base URL with the marketplace's time limits.
  explicit EggMarketService(QObject* parent = nullptr);
  ~EggMarketService() override;

  // Hands the client to the authentication service (AuthService.bindHttpClient).
  EggMarketService* bindAuth(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* client() const { return client_; }

  // An empty (or blank) keyword asks for the hot list. Failures carry the client's error text,
  // or "Exception: " and the envelope's message.
  core::Task<core::Outcome<EggSearchPage>> search(QString keyword, int page, int pageSize);
  // The target and the executor are sent only when they are not blank.
  core::Task<core::Outcome<EggInstallResult>> install(QString eggId, qint64 version,
                                                      QString idempotencyKey, QString installMode,
                                                      QString targetAgentId = {},
                                                      QString executorAgentId = {});

  // The service envelope: the data map of a successful reply, else the failure's message. A
  // missing code counts as success; a present code that is no integer fails.
  static core::Outcome<json::Json> unwrapData(const json::Json& body);

private:
  http::HttpClient* client_ = nullptr;
};

} // namespace yorb::agents
