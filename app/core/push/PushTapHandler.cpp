/*
 * Turns a tap on a notification into an open chat with its messages loaded. A channel call is
 * parsed, then navigateToTap either parks the tap or runs navigateSteps, which waits for the
 * navigator and the home route, looks the session up locally or through the chat service, opens
 * the page and checks the messages. pendingTap_ keeps a tap until sign-in and queuedTap_ keeps one
 * while navigating_ is set; each has room for one, so a later tap replaces an earlier one. init()
 * has to run first, since it installs the channel handler and the sign-in watcher.
 */
#include "core/push/PushTapHandler.h"

#include "core/async/Awaiters.h"
#include "core/channel/MethodChannel.h"
#include "core/log/CrashReporter.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <utility>

namespace yorb::core {

namespace {

const QString kHomeRoute = QStringLiteral("/home");
const QString kChatRoutePrefix = QStringLiteral("/chat");
// Compared for equality, unlike the two routes above, which are matched as prefixes: as a prefix,
// "/" would match every route that begins with a slash.
const QString kSplashRoute = QStringLiteral("/");

QString argumentText(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QString::fromLatin1(key));
  if (!value.isValid() || value.isNull()) return {};
  return text::trimmed(value.toString());
}

nlohmann::ordered_json jsonOf(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    return value.toLongLong();
  default:
    return value.toString().toStdString();
  }
}

QString detailText(const json::Json& data, const char* key) {
  const json::Json& value = json::field(data, key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// Arguments that are no map convert to an empty one, which gives three empty texts; onPushTapped
// then stops at the empty session id.
PushTapPayload PushTapPayload::fromArguments(const QVariant& arguments) {
  const QVariantMap map = arguments.toMap();
  return {argumentText(map, "session_id"), argumentText(map, "message_id"),
          argumentText(map, "recipient_id")};
}

PushTapHandler::PushTapHandler() : PushTapHandler(Environment{}) {}

PushTapHandler::PushTapHandler(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

TimerSource& PushTapHandler::timers() const {
  return env_.timers ? *env_.timers : TimerSource::system();
}

QString PushTapHandler::route() const {
  return env_.currentRoute ? env_.currentRoute() : QString();
}

// Both tests are needed: the route tells that a chat page is shown, the chat service tells which
// session is open.
bool PushTapHandler::showsSession(const QString& sessionId) const {
  return route().startsWith(kChatRoutePrefix) && env_.chat &&
         env_.chat->currentSessionId() == sessionId;
}

void PushTapHandler::init() {
  navigating_ = false;
  const QString name =
      env_.channelName.isEmpty() ? QString::fromLatin1(kPushTapChannel) : env_.channelName;
  // The channel keeps the callback, possibly longer than this handler lives; the guarded pointer
  // then turns a call into a no-op that still answers success. The answer does not wait for the
  // navigation either, since the task is not awaited.
  QPointer<PushTapHandler> self(this);
  MethodChannel::named(name)->setLibraryCallHandler([self](const MethodCall& call) {
    if (self) self->onPushTapped(call.method, call.arguments);
    return MethodResult::success();
  });
  if (env_.isLoggedIn.isValid()) {
    signedInFollower_ = env_.isLoggedIn.addNotifier([this] {
      if (!env_.isLoggedIn.value() || !pendingTap_) return;
      // Emptied before the navigation starts, so one tap is replayed once. It passes through
      // navigateToTap again, where its recipient is compared with the account that has now signed
      // in.
      const PushTapPayload tap = *std::exchange(pendingTap_, std::nullopt);
      if (!tap.sessionId.isEmpty()) navigateToTap(tap.sessionId, tap.messageId, tap.recipientId);
    });
  }
}

void PushTapHandler::trace(const QString& event, const TraceData& data) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  QVariantMap map;
  for (const auto& [key, value] : data) {
    object[key.toStdString()] = jsonOf(value);
    map.insert(key, value);
  }
  const QString dataText = data.isEmpty() ? QString() : QString::fromStdString(object.dump());
  writeLog(QStringLiteral("[PushTap] ") + event + QLatin1Char(' ') + dataText);
  CrashReporter::Breadcrumb crumb;
  crumb.message = event;
  crumb.category = QStringLiteral("push_tap");
  crumb.data = map;
  crumb.level = CrashReporter::Level::info;
  crumb.timestampMs = env_.nowMs ? env_.nowMs() : QDateTime::currentMSecsSinceEpoch();
  CrashReporter::current().recordBreadcrumb(crumb);
}

// The arguments are taken by value, here and in the other coroutines, so they stay valid after a
// suspension, when the caller's own may be gone.
Task<void> PushTapHandler::onPushTapped(QString method, QVariant arguments) {
  co_await bindTo(this);
  if (method != QLatin1String("onPushTapped")) co_return;
  const PushTapPayload tap = PushTapPayload::fromArguments(arguments);
  trace(QStringLiteral("tap payload received"),
        {{QStringLiteral("session_id"), tap.sessionId},
         {QStringLiteral("message_id"), tap.messageId},
         {QStringLiteral("recipient_id"), tap.recipientId}});
  if (tap.sessionId.isEmpty()) co_return;
  co_await navigateToTap(tap.sessionId, tap.messageId, tap.recipientId);
}

Task<void> PushTapHandler::navigateToTap(QString sessionId, QString messageId,
                                         QString recipientId) {
  co_await bindTo(this);
  const PushTapPayload tap{sessionId, text::trimmed(messageId), text::trimmed(recipientId)};
  const TraceData ids{{QStringLiteral("session_id"), tap.sessionId},
                      {QStringLiteral("message_id"), tap.messageId}};
  // This test comes before those for sign-in and recipient, and a queued tap passes all of them
  // when it is taken up again. If B and then C arrive while A is running, only C is opened
  // afterwards.
  if (navigating_) {
    queuedTap_ = tap;
    trace(QStringLiteral("navigate queued: already navigating"), ids);
    co_return;
  }
  const bool signedIn = env_.isLoggedIn.isValid() && env_.isLoggedIn.value();
  if (!signedIn) {
    pendingTap_ = tap;
    trace(QStringLiteral("queued session (not logged in)"), ids);
    co_return;
  }
  const QString userId = env_.currentUserId ? text::trimmed(env_.currentUserId()) : QString();
  // A tap is dropped only when both ids are known and differ: user "7" with recipient "9" stops
  // here, user "7" with an empty recipient goes on.
  if (!userId.isEmpty() && !tap.recipientId.isEmpty() && userId != tap.recipientId) {
    trace(QStringLiteral("ignore tap: recipient mismatch"),
          {{QStringLiteral("session_id"), tap.sessionId},
           {QStringLiteral("recipient_id"), tap.recipientId},
           {QStringLiteral("current_user_id"), userId}});
    co_return;
  }

  // Set before the steps can suspend, so that a tap arriving during one of their waits is queued
  // instead of navigating at the same time.
  navigating_ = true;
  trace(QStringLiteral("start navigate"), ids);
  // The steps report their failures as values; whatever way they end, the final step follows.
  co_await navigateSteps(tap);

  // Cleared before the queued tap is started: if it were still set, navigateToTap would put that
  // tap straight back into the queue.
  navigating_ = false;
  trace(QStringLiteral("navigate done"), {{QStringLiteral("route"), route()}});
  if (queuedTap_) {
    const PushTapPayload next = *std::exchange(queuedTap_, std::nullopt);
    if (!next.sessionId.isEmpty()) navigateToTap(next.sessionId, next.messageId, next.recipientId);
  }
}

Task<void> PushTapHandler::navigateSteps(PushTapPayload tap) {
  co_await bindTo(this);
  auto navigatorReady = [this] { return env_.navigatorReady && env_.navigatorReady(); };
  if (!navigatorReady()) {
    trace(QStringLiteral("navigator not ready, waiting"));
    // Up to 30 waits of 100 ms, 3 seconds in all; a navigator that appears after 250 ms is noticed
    // after the third wait.
    for (int i = 0; i < kNavigatorWaitSteps && !navigatorReady(); ++i)
      co_await delay(kRouteWaitStepMs, timers());
    if (!navigatorReady()) {
      trace(QStringLiteral("navigator still not ready after timeout, aborting"));
      co_return;
    }
    trace(QStringLiteral("navigator ready"));
  }

  if (showsSession(tap.sessionId)) {
    trace(QStringLiteral("already on target session, skip navigation"));
    co_await ensureTargetMessage(tap.messageId, tap.sessionId);
    co_return;
  }
  if (env_.chat && !env_.chat->isConnected()) {
    trace(QStringLiteral("triggering WS connect in background"));
    env_.chat->reconnectIfConfigured();
  }
  if (route() == kSplashRoute) {
    trace(QStringLiteral("waiting for splash to resolve"));
    // At most 15 waits of 100 ms, 1.5 seconds. Running out is no failure: a route still at "/" is
    // handled by the reset to home below.
    for (int i = 0; i < kSplashWaitSteps; ++i) {
      if (route().startsWith(kHomeRoute)) break;
      co_await delay(kRouteWaitStepMs, timers());
    }
    trace(QStringLiteral("splash wait done"), {{QStringLiteral("route"), route()}});
  }
  // The route and the open session may have changed during the waits, so the earlier test is
  // repeated before anything is opened.
  if (showsSession(tap.sessionId)) {
    trace(QStringLiteral("already on target session after waits, skip navigation"));
    co_await ensureTargetMessage(tap.messageId, tap.sessionId);
    co_return;
  }
  const QString here = route();
  if (!here.startsWith(kChatRoutePrefix) && !here.startsWith(kHomeRoute)) {
    trace(QStringLiteral("resetting navigation stack to /home"),
          {{QStringLiteral("from_route"), here}});
    if (env_.resetTo) env_.resetTo(kHomeRoute);
    co_await delay(kHomeSettleMs, timers());
    trace(QStringLiteral("home settled"), {{QStringLiteral("route"), route()}});
  }
  if (!env_.chat) co_return;

  if (const std::optional<PushTapSession> session = env_.chat->findSession(tap.sessionId)) {
    trace(QStringLiteral("navigating to chat (local)"),
          {{QStringLiteral("session_id"), tap.sessionId}, {QStringLiteral("type"), session->type}});
    // The first text that is not empty wins: title, then nickname, then username. If all three are
    // empty, the page is opened with an empty title.
    QString title = session->title;
    if (title.isEmpty()) title = session->peerNickname;
    if (title.isEmpty()) title = session->peerUsername;
    co_await openChatFromTap(tap.messageId, session->sessionId, title, session->type);
    co_return;
  }
  trace(QStringLiteral("session not in local cache, fetching via API"));
  const PushTapSessionDetail detail = co_await env_.chat->fetchSessionDetail(tap.sessionId);
  trace(QStringLiteral("API result"), {{QStringLiteral("code"), detail.code},
                                       {QStringLiteral("has_data"), detail.data.has_value()}});
  // Both parts are required: code 0 without data counts as not found too, and the reads below
  // dereference the data.
  if (!detail.data || detail.code != 0) {
    trace(QStringLiteral("session not found via API"));
    CrashReporter::current().captureMessage(QStringLiteral("PushTap: session not found via API, "
                                                           "sid=") +
                                                tap.sessionId + QStringLiteral(" code=") +
                                                QString::number(detail.code),
                                            CrashReporter::Level::warning);
    co_return;
  }
  QString type = detailText(*detail.data, "type");
  if (type.isEmpty()) type = QStringLiteral("private");
  co_await openChatFromTap(tap.messageId, tap.sessionId, detailText(*detail.data, "title"), type);
}

Task<void> PushTapHandler::openChatFromTap(QString messageId, QString sessionId, QString title,
                                           QString type) {
  co_await bindTo(this);
  if (!env_.chat) co_return;
  co_await env_.chat->openChatPage(sessionId, title, type);
  // At most one of these two calls does any work: the first returns at once for an empty message
  // id, the second for a filled one. Both compare the open session, so the page has to be opened
  // before them.
  co_await ensureTargetMessage(messageId, sessionId);
  co_await ensureMessageWindow(messageId, sessionId);
  trace(QStringLiteral("chat navigation complete"), {{QStringLiteral("route"), route()}});
}

// Tests at once and again after each 60 ms wait, with at most 12 waits or 720 ms. A condition that
// already holds costs no wait, and the test after the loop covers the last one.
Task<bool> PushTapHandler::waitUntil(std::function<bool()> condition) {
  co_await bindTo(this);
  for (int i = 0; i < kConditionWaitSteps; ++i) {
    if (condition()) co_return true;
    co_await delay(kConditionWaitStepMs, timers());
  }
  co_return condition();
}

PushTapHandler::TraceData PushTapHandler::chatState(const QString& sessionId,
                                                    const QString& messageId,
                                                    bool withMessage) const {
  TraceData data{{QStringLiteral("session_id"), sessionId}};
  if (withMessage) data.append({QStringLiteral("message_id"), messageId});
  data.append({QStringLiteral("current_session_id"), env_.chat->currentSessionId()});
  if (withMessage)
    data.append({QStringLiteral("current_message_count"), env_.chat->messageCount()});
  data.append({QStringLiteral("ws_connected"), env_.chat->isConnected()});
  data.append({QStringLiteral("ws_authenticated"), env_.chat->isAuthenticated()});
  return data;
}

Task<void> PushTapHandler::ensureTargetMessage(QString messageId, QString sessionId) {
  co_await bindTo(this);
  const QString sid = text::trimmed(sessionId);
  if (messageId.isEmpty() || sid.isEmpty() || !env_.chat) co_return;
  // The session is compared as well as the message, so a message found in another session's list
  // does not count.
  auto loaded = [this, sid, messageId] {
    return env_.chat->currentSessionId() == sid && env_.chat->hasMessage(messageId);
  };
  Task<bool> waiting = waitUntil(std::function<bool()>(loaded));
  const bool present = co_await waiting;
  const TraceData ids{{QStringLiteral("session_id"), sid},
                      {QStringLiteral("message_id"), messageId}};
  if (present) {
    trace(QStringLiteral("target message already loaded"), ids);
    co_return;
  }
  trace(QStringLiteral("target message missing, force reload"), chatState(sid, messageId, true));
  co_await forceReload(sid);
  if (loaded()) {
    trace(QStringLiteral("target message loaded after force reload"), ids);
    co_return;
  }
  trace(QStringLiteral("target message still missing after force reload"),
        chatState(sid, messageId, true));
  const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  CrashReporter::current().captureMessage(
      QStringLiteral("PushTapFallback: still missing sid=") + sid + QStringLiteral(" mid=") +
          messageId + QStringLiteral(" current=") + env_.chat->currentSessionId() +
          QStringLiteral(" count=") + QString::number(env_.chat->messageCount()) +
          QStringLiteral(" ws=") + flag(env_.chat->isConnected()) + QLatin1Char('/') +
          flag(env_.chat->isAuthenticated()),
      CrashReporter::Level::warning);
}

Task<void> PushTapHandler::ensureMessageWindow(QString messageId, QString sessionId) {
  co_await bindTo(this);
  const QString sid = text::trimmed(sessionId);
  if (!messageId.isEmpty() || sid.isEmpty() || !env_.chat) co_return;
  auto windowShown = [this, sid] {
    return env_.chat->currentSessionId() == sid && env_.chat->messageCount() > 0;
  };
  Task<bool> waiting = waitUntil(std::function<bool()>(windowShown));
  const bool shown = co_await waiting;
  // If another session was opened during the wait, the tap no longer concerns what is on screen
  // and nothing is reloaded.
  if (shown || env_.chat->currentSessionId() != sid) co_return;
  trace(QStringLiteral("empty window without message_id, force reload"),
        chatState(sid, messageId, false));
  co_await forceReload(sid);
}

Task<void> PushTapHandler::forceReload(QString sessionId) {
  co_await bindTo(this);
  const QString sid = text::trimmed(sessionId);
  if (sid.isEmpty() || !env_.chat) co_return;
  // The hold starts before the sync and history calls, so that the session refresh stays back for
  // 3 seconds while they work.
  env_.chat->holdSessionSyncFor(kTapSessionSyncCooldownMs);
  // A pull sync is requested only over a connected and authenticated link, and gets 220 ms before
  // the history request; otherwise the history is fetched straight away.
  if (env_.chat->isConnected() && env_.chat->isAuthenticated()) {
    env_.chat->schedulePullSync();
    co_await delay(kPullSyncSettleMs, timers());
  }
  co_await env_.chat->fetchRemoteHistory(sid, kTapHistoryLimit);
  // The user may have left the chat during the waits; messages are then not loaded for a session
  // that is no longer open.
  if (env_.chat->currentSessionId() == sid) co_await env_.chat->loadInitialMessages(sid);
}

} // namespace yorb::core
