/*
 * Answers session-detail reads from a cache, from a read already under way or from a new request
 * sent through a serial lane. getSessionDetail tries these in that order; queueDetail waits for
 * the lane, where requestAndPause sends the request, and then files the answer. The user
 * generation and the per-session forget counts are noted when a read starts and compared when it
 * ends, so an outdated answer reaches its waiting callers without entering the caches. initClient
 * has to run before ready() turns true.
 */
#include "im/sessions/SessionService.h"

#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SchedulerDelay.h"
#include "im/sessions/SessionApi.h"

namespace yorb::im {

namespace {

core::Task<SessionDetailResult> readyDetail(SessionDetailResult result) {
  co_return result;
}

// How long a failed answer is reused: the longest for a rate limit, then a network failure, then
// a refusal of the service; other failures are not reused.
qint64 coolDownOf(const SessionDetailResult& r) {
  // The order matters, because a result can match several tests: status 429 with code 50001 must
  // wait 5000 ms, not the 1000 ms of the last test.
  if (r.httpStatus == 429 || r.code == 10005) return kDetailRateLimitCoolDownMs;
  if (r.networkError) return kDetailNetworkCoolDownMs;
  if (r.code != 0) return kDetailFailureCoolDownMs;
  // Reached with code 0 and no network error, for example an answer that carries no data.
  return 0;
}

} // namespace

SessionService::SessionService(std::shared_ptr<ImScheduler> clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : ImScheduler::system()) {}

SessionService::~SessionService() = default;

SessionService*
SessionService::initClient(const std::function<void(http::HttpClient*)>& bindHttpClient) {
  if (httpClient_) {
    core::writeLog(QStringLiteral("❌ SessionService client is already set up"));
    return this;
  }
  httpClient_ = new http::HttpClient(http::HttpClientOptions::serviceDefaults(), this);
  if (bindHttpClient) bindHttpClient(httpClient_);
  ready_ = true;
  return this;
}

// Taking the read out of the in-flight map lets the next call start a new one; raising the count
// disowns the old one. A read that began at count 0 finds 1 when it ends and leaves caches and map
// alone.
void SessionService::forgetCachedDetail(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  detailSuccessCache_.remove(id);
  // A read already under way may have been answered before the change that made us forget.
  detailRequestsInFlight_.remove(id);
  ++detailForgets_[id];
}

// The forget counts may restart at zero because queueDetail compares the generation first, and
// that number goes on rising.
void SessionService::clearUserState() {
  ++userGeneration_;
  detailSuccessCache_.clear();
  detailFailureCache_.clear();
  detailRequestsInFlight_.clear();
  detailForgets_.clear();
}

std::optional<SessionDetailResult> SessionService::cached(QHash<QString, CachedDetail>& cache,
                                                          const QString& id) {
  const auto it = cache.find(id);
  if (it == cache.end()) return std::nullopt;
  // An entry is stale from the very millisecond it expires: one stored at 10000 for 5000 ms is
  // served at 14999 and erased at 15000.
  if (it->expiresAtMs > clock_->monotonicMs()) return it->result;
  cache.erase(it);
  return std::nullopt;
}

core::Task<SessionDetailResult> SessionService::getSessionDetail(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) {
    SessionDetailResult missing;
    missing.code = kSessionIdRequiredCode;
    missing.httpStatus = 200;
    missing.message = i18n::tr(u"session_error_session_id_required");
    return readyDetail(std::move(missing));
  }
  if (auto hit = cached(detailSuccessCache_, id)) return readyDetail(std::move(*hit));
  if (auto hit = cached(detailFailureCache_, id)) return readyDetail(std::move(*hit));
  if (const auto it = detailRequestsInFlight_.constFind(id); it != detailRequestsInFlight_.cend())
    return *it;
  core::Task<SessionDetailResult> pending = queueDetail(id, userGeneration_);
  // A read that has already finished has done its own removal from the map; inserting it now would
  // leave an entry that later calls join even after the cached answer has expired.
  if (!pending.isFinished()) detailRequestsInFlight_.insert(id, pending);
  return pending;
}

// The id is taken by value since the coroutine outlives the job that starts it. Callers get the
// answer after the pause, not as soon as it arrives.
core::Task<SessionDetailResult> SessionService::requestAndPause(QString id) {
  co_await core::bindTo(this);
  auto request = SessionApi(*this).requestSessionDetail(id);
  SessionDetailResult result = co_await std::move(request);
  // The pause comes before both the answer and the next queued request.
  co_await SchedulerDelay(clock_, kDetailRequestGapMs);
  co_return result;
}

// Both early returns leave the in-flight map untouched, as the entry under this id may by then
// belong to a newer read; the removal at the end is reached when neither a user change nor a
// forget came in between.
core::Task<SessionDetailResult> SessionService::queueDetail(QString id, quint64 generation) {
  co_await core::bindTo(this);
  const quint64 forgets = detailForgets_.value(id);
  auto job = [this, id] { return requestAndPause(id); };
  auto queued = detailRequestChain_.run(std::move(job));
  SessionDetailResult result = co_await std::move(queued);
  // A sign-out or another user meanwhile: the answer goes to its caller but is not kept.
  if (generation != userGeneration_) co_return result;
  // Forgotten meanwhile: a newer read (if any) owns the caches now.
  if (detailForgets_.value(id) != forgets) co_return result;
  // Taken after the pause, so the reuse times count from the end of the 120 ms gap.
  const qint64 now = clock_->monotonicMs();
  if (result.succeeded()) {
    detailSuccessCache_.insert(id, CachedDetail{result, now + kDetailSuccessCacheMs});
    detailFailureCache_.remove(id);
  } else if (const qint64 coolDown = coolDownOf(result); coolDown > 0) {
    detailFailureCache_.insert(id, CachedDetail{result, now + coolDown});
  } else {
    detailFailureCache_.remove(id);
  }
  detailRequestsInFlight_.remove(id);
  co_return result;
}

SessionService* findSessionService(core::ServiceRegistry& registry) {
  return registry.find<SessionService>();
}

core::Task<std::optional<QString>> SessionService::createPrivateSession(QString peerId,
                                                                        qint64 peerType) {
  return ApiService(*this).createSession(std::move(peerId), peerType);
}

} // namespace yorb::im
