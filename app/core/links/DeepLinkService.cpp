/*
 * Turns share links into an open account or invitation page. Links come from the source's stream,
 * its initial link or a scanned text; parsePendingLink matches them against the two share bases
 * and stores a match in the single slot pending_, and processPendingLink resolves the code and
 * opens the route. Just one link resolves at a time: busy_, inFlight_ and inFlightRun_ describe
 * that run, so a repeat of the same link joins it and a different one waits in pending_. A link
 * that waits for sign-in is picked up by the notifier that init() sets. Until init() has built the
 * bases, no link matches.
 */
#include "core/links/DeepLinkService.h"

#include "core/async/TaskCombinators.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/links/DeepLinkSource.h"
#include "core/links/ShareSite.h"
#include "core/log/Log.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"

#include <QUrlQuery>

namespace yorb::core {

namespace {

const QString kLogPrefix = QStringLiteral("[DeepLinkService] ");

using InitialLink = std::optional<std::optional<QString>>;

// The initial link, wrapped so that "none came in time" differs from "there is none".
Task<InitialLink> awaitInitialLink(Task<std::optional<QString>> asked) {
  const std::optional<QString> link = co_await asked;
  // The outer optional is set even when the link is none, so only the timeout's InitialLink()
  // reads as "no answer yet".
  co_return InitialLink(link);
}

// Splits while the path is still encoded and decodes each piece afterwards, so an escaped slash
// stays inside its segment: "/u/a%2Fb" gives "u" and "a/b", not three segments. Blank pieces are
// dropped, so a leading, doubled or trailing slash does not change the count.
QStringList pathSegments(const QUrl& url) {
  QStringList segments;
  for (const QString& raw : url.path(QUrl::FullyEncoded).split(u'/')) {
    const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
    if (!text::trimmed(segment).isEmpty()) segments << segment;
  }
  return segments;
}

QString lowerTrimmed(const QString& value) {
  return text::trimmed(value).toLower();
}

DeepLinkScanResult resultOf(DeepLinkScanStatus status, QString message = {});

// Why a link of `code` cannot be looked up: no code, or nothing to look it up with.
std::optional<DeepLinkScanResult> unresolvable(const QString& code, bool canResolve) {
  if (code.isEmpty()) return resultOf(DeepLinkScanStatus::unsupported);
  if (!canResolve)
    return resultOf(DeepLinkScanStatus::resolveFailed, i18n::tr(u"common_unknown_error"));
  return std::nullopt;
}

// What a lookup that found nothing reports.
template <class Info> DeepLinkScanResult lookupFailure(const LinkLookup<Info>& lookup) {
  // An invalid code is reported without the lookup's message; the other failures carry it.
  if (lookup.invalidCode) return resultOf(DeepLinkScanStatus::invalidCode);
  return resultOf(DeepLinkScanStatus::resolveFailed, lookup.message);
}

DeepLinkScanResult resultOf(DeepLinkScanStatus status, QString message) {
  return {status, std::move(message)};
}

} // namespace

bool PendingLink::isEmpty() const {
  return !type || text::trimmed(code).isEmpty();
}

DeepLinkService::DeepLinkService() : DeepLinkService(Environment{}) {}

DeepLinkService::DeepLinkService(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

std::optional<QUrl> DeepLinkService::parseShareBaseUrl(const QString& text) {
  const QUrl url(text::trimmed(text));
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
  return url;
}

QString DeepLinkService::matchShareLink(const QUrl& link, const std::optional<QUrl>& base) {
  if (!base || !link.isValid()) return {};
  const QString scheme = lowerTrimmed(link.scheme());
  if (scheme.isEmpty() || scheme != lowerTrimmed(base->scheme())) return {};
  const QString host = lowerTrimmed(link.host());
  if (host.isEmpty() || host != lowerTrimmed(base->host())) return {};
  // QUrl gives -1 for a port that is not written; both sides are raised to 0 before they are
  // compared.
  if (qMax(0, link.port()) != qMax(0, base->port())) return {};
  const QStringList baseSegments = pathSegments(*base);
  const QStringList segments = pathSegments(link);
  // With the base "/u/" (one segment) a link must have exactly two: "/u/abc" goes on with "abc",
  // while "/u" and "/u/abc/x" do not match.
  if (segments.size() != baseSegments.size() + 1) return {};
  for (qsizetype i = 0; i < baseSegments.size(); ++i)
    if (segments[i] != baseSegments[i]) return {};
  // A dot segment names the folder, not a code: resolving it would ask for another path.
  const QString code = text::trimmed(segments.last());
  return http::isPathSegmentValue(code) ? code : QString();
}

// Without a bound sign-in property nobody counts as signed in, so links stay pending.
bool DeepLinkService::signedIn() const {
  return env_.isLoggedIn.isValid() && env_.isLoggedIn.value();
}

Task<void> DeepLinkService::init() {
  co_await bindTo(this);
  QString site =
      env_.shareSiteUrl.isEmpty() ? shareSiteBaseUrl() : text::trimmed(env_.shareSiteUrl);
  // Trailing slashes go because "/u/" and "/g/" bring their own. A site without a scheme or host
  // gives no base, and then no link of that kind matches.
  while (site.endsWith(u'/'))
    site.chop(1);
  userShareBaseUrl_ = parseShareBaseUrl(site + QStringLiteral("/u/"));
  groupShareBaseUrl_ = parseShareBaseUrl(site + QStringLiteral("/g/"));

  if (env_.isLoggedIn.isValid()) {
    // Runs on later changes of the property, not for the value it has now. The notifier must stay
    // in the member, since destroying it ends the subscription. A sign-in with nothing pending
    // still runs a processing, which reports unsupported.
    signedInFollower_ = env_.isLoggedIn.addNotifier([this] {
      if (env_.isLoggedIn.value()) processPendingLink();
    });
  }
  if (!env_.source) co_return;
  DeepLinkSource* source = env_.source.get();
  // Connected before the wait below, so a link that arrives during those up to 3000 ms is handled
  // at once.
  connect(source, &DeepLinkSource::linkReceived, this,
          [this](const QString& link) { handleLink(QUrl(text::trimmed(link))); });
  connect(source, &DeepLinkSource::streamError, this, [](const QString& error) {
    writeLog(kLogPrefix + QStringLiteral("link stream error: ") + error);
  });

  Task<InitialLink> asked = awaitInitialLink(source->initialLink());
  Task<InitialLink> limited = withTimeout(std::move(asked), kInitialLinkWaitMs, InitialLink(),
                                          env_.timers ? env_.timers : &TimerSource::system());
  const InitialLink initial = co_await limited;
  // An empty outer optional means the time ran out; an empty inner one, tested below, means the
  // application was started without a link.
  if (!initial) {
    writeLog(kLogPrefix + QStringLiteral("no initial link within 3s"));
    co_return;
  }
  if (*initial) handleLink(QUrl(text::trimmed(**initial)));
}

// Does not wait for the outcome, which listeners get through linkProcessed. A link that does not
// match emits nothing.
void DeepLinkService::handleLink(const QUrl& uri) {
  if (!parsePendingLink(uri)) return;
  processPendingLink();
}

// There is one slot, so a matching link replaces an earlier one that still waits.
bool DeepLinkService::parsePendingLink(const QUrl& uri) {
  if (const QString code = matchShareLink(uri, userShareBaseUrl_); !code.isEmpty()) {
    pending_ = {PendingLinkType::friend_, code};
    return true;
  }
  if (const QString code = matchShareLink(uri, groupShareBaseUrl_); !code.isEmpty()) {
    pending_ = {PendingLinkType::group, code};
    return true;
  }
  return false;
}

Task<DeepLinkScanResult> DeepLinkService::processPendingLink() {
  co_await bindTo(this);
  // A copy, because pending_ can be replaced by a newer link while this run is suspended.
  const PendingLink taken = pending_;
  if (busy_ && signedIn() && !taken.isEmpty() && taken == inFlight_) {
    // The same link is being resolved already: its outcome is this processing's too.
    Task<DeepLinkScanResult> shared = inFlightRun_;
    // The run that started the resolve emits linkProcessed, so this one only returns the shared
    // result.
    const DeepLinkScanResult result = co_await shared;
    co_return result;
  }
  // The link stays in pending_. If link B arrives while A resolves, B is reported as queued here
  // and the run of A starts it at its end; a link that came while signed out waits for the sign-in
  // notifier.
  if (busy_ || !signedIn()) {
    const DeepLinkScanResult queued = resultOf(DeepLinkScanStatus::queued);
    Q_EMIT linkProcessed(queued);
    co_return queued;
  }
  DeepLinkScanResult result;
  if (taken.isEmpty()) {
    pending_ = {};
    result = resultOf(DeepLinkScanStatus::unsupported);
  } else {
    busy_ = true;
    inFlight_ = taken;
    inFlightRun_ = openPending(taken);
    Task<DeepLinkScanResult> opening = inFlightRun_;
    result = co_await opening;
    // The run's state is cleared before the signal below, so a listener that starts another
    // processing does not find the service busy with a finished link.
    busy_ = false;
    inFlight_ = {};
    inFlightRun_ = {};
  }
  writeLog(kLogPrefix + QStringLiteral("link processed: ") + enumText(result.status) +
           (result.message.isEmpty() ? QString() : QStringLiteral(" ") + result.message));
  Q_EMIT linkProcessed(result);
  // A newer link that came meanwhile stayed pending and is opened next.
  if (!pending_.isEmpty() && signedIn()) processPendingLink();
  co_return result;
}

Task<DeepLinkScanResult> DeepLinkService::handleScannedLink(QString text) {
  co_await bindTo(this);
  const QString trimmed = text::trimmed(text);
  if (trimmed.isEmpty()) co_return resultOf(DeepLinkScanStatus::unsupported);
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) co_return resultOf(DeepLinkScanStatus::unsupported);
  // Stored before the sign-in test, so a link scanned while signed out is kept for later. That
  // case returns queued without emitting linkProcessed, as no processing starts.
  if (!parsePendingLink(url)) co_return resultOf(DeepLinkScanStatus::unsupported);
  if (!signedIn()) co_return resultOf(DeepLinkScanStatus::queued);
  Task<DeepLinkScanResult> processing = processPendingLink();
  co_return co_await processing;
}

Task<DeepLinkScanResult> DeepLinkService::openPending(PendingLink link) {
  // Called with a link that is not empty, and parsePendingLink stores no type besides friend_ and
  // group, so the rest is a group.
  if (link.type == PendingLinkType::friend_) return openFriendLink(link.code);
  return openGroupLink(link.code);
}

// Type and trimmed code must both match, so a newer link that replaced this one during the resolve
// survives. Clearing a finished link also matters to the end of processPendingLink, which would
// otherwise start the same link again.
void DeepLinkService::releasePending(const PendingLink& link) {
  if (pending_.type == link.type && text::trimmed(pending_.code) == text::trimmed(link.code))
    pending_ = {};
}

Task<DeepLinkScanResult> DeepLinkService::openFriendLink(QString code) {
  co_await bindTo(this);
  const QString trimmed = text::trimmed(code);
  const PendingLink link{PendingLinkType::friend_, trimmed};
  if (const std::optional<DeepLinkScanResult> refused =
          unresolvable(trimmed, bool(env_.resolveFriend))) {
    releasePending(link);
    co_return *refused;
  }
  Task<LinkLookup<FriendLinkInfo>> resolving = env_.resolveFriend(trimmed);
  // The slot is released only after this answer, so until then a processing started for the same
  // link still finds it in pending_ and can join the run.
  const LinkLookup<FriendLinkInfo> lookup = co_await resolving;
  releasePending(link);
  if (!lookup.info) co_return lookupFailure(lookup);
  const FriendLinkInfo& user = *lookup.info;
  // An answer without a user id cannot name a page to open, so it counts as an invalid code.
  if (text::trimmed(user.userId).isEmpty()) co_return resultOf(DeepLinkScanStatus::invalidCode);
  openRoute(QString::fromLatin1(kAccountInfoRoute),
            {{QStringLiteral("peer_id"), user.userId},
             {QStringLiteral("peer_type"), QStringLiteral("1")},
             {QStringLiteral("nickname"), user.nickname},
             {QStringLiteral("username"), user.username},
             {QStringLiteral("avatar_url"), user.avatarUrl}});
  co_return resultOf(DeepLinkScanStatus::handled);
}

Task<DeepLinkScanResult> DeepLinkService::openGroupLink(QString code) {
  co_await bindTo(this);
  const QString trimmed = text::trimmed(code);
  const PendingLink link{PendingLinkType::group, trimmed};
  if (const std::optional<DeepLinkScanResult> refused =
          unresolvable(trimmed, bool(env_.resolveGroup))) {
    releasePending(link);
    co_return *refused;
  }
  Task<LinkLookup<GroupLinkInfo>> resolving = env_.resolveGroup(trimmed);
  const LinkLookup<GroupLinkInfo> lookup = co_await resolving;
  releasePending(link);
  if (!lookup.info) co_return lookupFailure(lookup);
  const GroupLinkInfo& group = *lookup.info;
  // The page gets the code from the service's answer, not the one in the link; a blank one counts
  // as invalid.
  const QString groupCode = text::trimmed(group.code);
  if (groupCode.isEmpty()) co_return resultOf(DeepLinkScanStatus::invalidCode);
  openRoute(
      QString::fromLatin1(kGroupInviteRoute),
      {{QStringLiteral("code"), groupCode},
       {QStringLiteral("session_id"), group.sessionId},
       {QStringLiteral("group_name"), group.groupName},
       {QStringLiteral("owner_nickname"), group.ownerNickname},
       {QStringLiteral("member_count"), QString::number(group.memberCount)},
       {QStringLiteral("is_member"), group.isMember ? QStringLiteral("1") : QStringLiteral("0")}});
  co_return resultOf(DeepLinkScanStatus::handled);
}

// Gives the arguments twice, as the route's query and as the map, which is why callers pass
// numbers and flags as text such as "1". It returns nothing: a missing router or a navigation
// error is only logged and does not change the caller's result.
void DeepLinkService::openRoute(const QString& route, const QVariantMap& arguments) {
  if (env_.openRoute) {
    env_.openRoute(route, arguments);
    return;
  }
  Router* router = Router::root();
  if (!router) {
    writeLog(kLogPrefix + QStringLiteral("no navigator for ") + route);
    return;
  }
  QUrlQuery query;
  for (auto it = arguments.begin(); it != arguments.end(); ++it)
    query.addQueryItem(it.key(), it.value().toString());
  const QString error =
      router->toNamed(route + u'?' + query.toString(QUrl::FullyEncoded), arguments);
  if (!error.isEmpty()) writeLog(kLogPrefix + error);
}

} // namespace yorb::core
