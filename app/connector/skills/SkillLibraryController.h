#pragma once

// The user's skill library on the service ("/skills"): named texts with a version, listed,
// created, edited and deleted. One controller for the process, registered on the first opening of
// the library sheet; it has an HTTP client of its own (10 s to connect, 15 s to receive, every
// status taken as a reply, so the body decides) bound to the signed-in account. Skills owned by
// "0" are the system's: shown read-only.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::http {
class HttpClient;
struct HttpClientOptions;
} // namespace yorb::http

namespace yorb::connector {

struct SkillRecord {
  QString id;
  QString name;
  QString ownerId;
  QString content;
  qint64 version = 1;

  static SkillRecord fromJson(const json::Json& object);
  bool isSystem() const { return ownerId == u"0"; }
  bool operator==(const SkillRecord&) const = default;
};

class SkillLibraryController : public QObject {
  Q_OBJECT
public:
  static constexpr int kConnectTimeoutMs = 10000;
  static constexpr int kReceiveTimeoutMs = 15000;

  // `baseUrl` empty: the service's default REST base URL.
  explicit SkillLibraryController(const QString& baseUrl = {}, QObject* parent = nullptr);

  // The registered controller, made and registered (bound to the account service when that is
  // registered) on first use.
  static SkillLibraryController& in(core::ServiceRegistry& registry);

  QProperty<QList<SkillRecord>> skills;
  QProperty<bool> loading{false};

  http::HttpClient* client() const { return client_; }

  // A body is OK when it is an object whose `code` is 0; without a `code`, only a 2xx status
  // makes it OK (an error page of a proxy is no success).
  static bool isOk(int status, const json::Json& body);

  core::Task<bool> list();
  core::Task<std::optional<SkillRecord>> getContent(QString id);
  core::Task<bool> create(QString name, QString content);
  core::Task<bool> update(QString id, QString name, QString content);
  core::Task<bool> deleteSkill(QString id);

private:
  core::Task<bool> mutate(QByteArray method, QString path, json::Json body);

  http::HttpClient* client_;
  quint64 listSerial_ = 0; // the later of overlapping reloads wins
};

} // namespace yorb::connector
