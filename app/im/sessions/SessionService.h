#pragma once

// SessionService: the permanent service that owns the HTTP client of the chat service's session
// and message REST calls and the shared state of the session-detail reads (registered as
// "SessionService"). Detail reads of the whole process run one at a time, at least 120 ms apart,
// at most one per session, and their answers are reused for a while (SessionApi).

#include "core/async/SerialLane.h"
#include "core/async/Task.h"
#include "im/connection/ImScheduler.h"
#include "im/sessions/SessionSnapshot.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::http {
class HttpClient;
}

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::im {

class SessionService : public QObject {
  Q_OBJECT
public:
  // With no clock, the wall clock and Qt timers.
  explicit SessionService(std::shared_ptr<ImScheduler> clock = nullptr, QObject* parent = nullptr);
  ~SessionService() override;

  // Creates the client (the default REST base URL, 10 s to connect and to receive) and hands it to
  // the authentication service (AuthService.bindHttpClient), which keeps its base URL, bearer
  // token and locale header current; the service is then ready. A second call is a programming
  // error: it is logged and changes nothing.
  SessionService* initClient(const std::function<void(http::HttpClient*)>& bindHttpClient);
  http::HttpClient* httpClient() const { return httpClient_; }
  bool ready() const { return ready_; }
  ImScheduler& clock() const { return *clock_; }
  const std::shared_ptr<ImScheduler>& sharedClock() const { return clock_; }

  // The next detail read of the session asks the service again: it neither reuses a cached
  // answer nor joins a read that started before, whose answer is then not kept.
  void forgetCachedDetail(const QString& sessionId);
  // The signed-in user changed or signed out: cached answers and pending reads belong to the
  // previous user and are forgotten; a read still running stores nothing when it ends.
  void clearUserState();

  // The private session with the peer, made by the service when there is none yet
  // (ApiService::createSession); none when the service refused.
  core::Task<std::optional<QString>> createPrivateSession(QString peerId, qint64 peerType);

  // The detail through the caches and the serial queue (SessionApi::getSessionDetail).
  core::Task<SessionDetailResult> getSessionDetail(const QString& sessionId);

private:
  struct CachedDetail {
    SessionDetailResult result;
    qint64 expiresAtMs = 0;
  };

  core::Task<SessionDetailResult> queueDetail(QString id, quint64 generation);
  core::Task<SessionDetailResult> requestAndPause(QString id);
  // The cached result of a map when it has not expired; an expired entry is removed.
  std::optional<SessionDetailResult> cached(QHash<QString, CachedDetail>& cache, const QString& id);

  std::shared_ptr<ImScheduler> clock_;
  http::HttpClient* httpClient_ = nullptr;
  bool ready_ = false;
  QHash<QString, core::Task<SessionDetailResult>> detailRequestsInFlight_;
  QHash<QString, CachedDetail> detailFailureCache_;
  QHash<QString, CachedDetail> detailSuccessCache_;
  quint64 userGeneration_ = 0;
  // Per session, how often its detail was forgotten: a read started before the last time keeps
  // nothing.
  QHash<QString, quint64> detailForgets_;
  // Last, so it goes first: destroying the lane wakes the reads queued on it, and they still read
  // the generation and the forget counts and write the caches on their way out.
  core::SerialLane detailRequestChain_;
};

// The registered SessionService, or none while it is not registered.
SessionService* findSessionService(core::ServiceRegistry& registry);

// The pause after every detail request, and how long answers are reused.
inline constexpr qint64 kDetailRequestGapMs = 120;
inline constexpr qint64 kDetailSuccessCacheMs = 180000;
inline constexpr qint64 kDetailRateLimitCoolDownMs = 5000;
inline constexpr qint64 kDetailNetworkCoolDownMs = 2000;
inline constexpr qint64 kDetailFailureCoolDownMs = 1000;

} // namespace yorb::im
