/*
 * Keeps the state behind a page about one account, a person when peerType is 1 or an agent when it
 * is 2. onInit reads the route, completes it from the session list, the friend caches and the
 * agents, subscribes to changes in them, and starts loadPeer for what is still unknown. Getters
 * derive titles, permissions and the history list from that state, and the actions check those
 * permissions before they call a service. Changes are announced through bump(). onInit takes
 * effect once, and onClose ends the subscriptions for good.
 */
#include "contacts/AccountInfoController.h"

#include "auth/AuthService.h"
#include "cards/CardMessageBuilders.h"
#include "contacts/FriendListName.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"
#include "store/LocalDb.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace yorb::contacts {

namespace {

// The comparison ignores case, so "Private" and "private" are the same type.
bool isPrivate(const im::SessionModel& session) {
  return session.type.compare(QStringLiteral("private"), Qt::CaseInsensitive) == 0;
}

// A number is turned into its text, 7 into "7", while a null value or one with no text form gives
// an empty string, which the callers treat as missing.
QString textOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  if (value.canConvert<QString>()) return value.toString();
  return {};
}

// Fills `field` from `value` when `value` is not blank, trimmed.
void takeWhenGiven(QProperty<QString>& field, const std::optional<QString>& value) {
  // An absent or blank value leaves the field alone, so a cache that knows nothing about the peer
  // cannot erase what the route supplied.
  if (!value) return;
  const QString t = text::trimmed(*value);
  if (!t.isEmpty()) field = t;
}

// Sets `field` to `value` only while the field is still blank and the value is not.
void fillWhenBlank(QProperty<QString>& field, const QString& value) {
  const QString t = text::trimmed(value);
  if (text::trimmed(field.value()).isEmpty() && !t.isEmpty()) field = t;
}

} // namespace

// ---- Route reading -----------------------------------------------------------------------------

QVariantMap routeArguments(const QVariant& arguments) {
  // Accepts a map or a hash. Other kinds of argument give an empty map, so the readers then go on
  // to the query and their fallbacks.
  if (arguments.typeId() == QMetaType::QVariantMap) return arguments.toMap();
  if (arguments.typeId() == QMetaType::QVariantHash) {
    QVariantMap out;
    const QVariantHash hash = arguments.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
      out.insert(it.key(), it.value());
    return out;
  }
  return {};
}

// The arguments come before the query, and the query before the fallback. Blank text counts as
// missing: an argument of "  " with "42" in the query gives "42". The text found is returned
// untrimmed, so callers that need it clean trim it themselves.
QString readRouteArg(const QVariantMap& arguments, const QMap<QString, QString>& query,
                     const QString& key, const QString& fallback) {
  const QString argument = textOf(arguments.value(key));
  if (!text::trimmed(argument).isEmpty()) return argument;
  const QString parameter = query.value(key);
  if (!text::trimmed(parameter).isEmpty()) return parameter;
  return fallback;
}

qint64 readRouteIntArg(const QVariant& value, qint64 fallback) {
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::Long:
    return value.toLongLong();
  case QMetaType::Double:
  case QMetaType::Float: {
    const double d = value.toDouble();
    // qint64 ends near 9.22e18 and converting a larger double is undefined behaviour, so such
    // values, infinities and NaN take the fallback. Within the range the fraction is cut toward
    // zero: 2.9 gives 2 and -2.9 gives -2.
    if (!std::isfinite(d) || std::abs(d) > 9.0e18) return fallback;
    return qint64(std::trunc(d));
  }
  case QMetaType::QString: {
    bool ok = false;
    // The whole trimmed text must be an integer: " 12 " gives 12, while "12a" and "1.5" give the
    // fallback.
    const qint64 parsed = text::trimmed(value.toString()).toLongLong(&ok);
    return ok ? parsed : fallback;
  }
  default:
    return fallback;
  }
}

// Reverses the private form built by conversationKeyFor: "private:1:42" gives "42". What follows
// the second colon is joined again, so an id that contains colons survives: "private:2:a:b" gives
// "a:b". A key in another form, or with fewer than three parts, gives an empty string.
QString peerIdFromGroupKey(const QString& groupKey) {
  if (!groupKey.startsWith(QStringLiteral("private:"))) return {};
  const QStringList parts = groupKey.split(u':');
  if (parts.size() < 3) return {};
  return text::trimmed(parts.mid(2).join(u':'));
}

// Trims the keywords, drops blank ones and removes duplicates without regard to case. The order
// and the first spelling are kept: " Foo", "foo", "" and "bar" become "Foo" and "bar".
QStringList normalizeSearchKeywords(const QStringList& keywords) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& k : keywords) {
    const QString t = text::trimmed(k);
    if (t.isEmpty()) continue;
    const QString lower = t.toLower();
    if (seen.contains(lower)) continue;
    seen.insert(lower);
    out << t;
  }
  return out;
}

// Private sessions with the same peer type and peer id share one key, which is what gathers them
// into a single history: type 1 and peer "42" give "private:1:42". A session of another type, or
// one without a peer id, is keyed by its own id and so stands alone.
QString conversationKeyFor(const im::SessionModel& session) {
  const QString peer = text::trimmed(session.peerId);
  if (isPrivate(session) && !peer.isEmpty())
    return QStringLiteral("private:") + QString::number(session.peerType) + u':' + peer;
  return QStringLiteral("session:") + session.sessionId;
}

// Puts pinned sessions first and, within each group, the latest activity first. Equal sessions
// compare false both ways, as the sort requires, and the stable sorts below then leave them in
// their incoming order.
bool compareHistorySessions(const im::SessionModel& a, const im::SessionModel& b) {
  if (a.isPinned != b.isPinned) return a.isPinned;
  return a.activityTime() > b.activityTime();
}

// Keeps the first paragraph only: the text is cut at the first blank line and trailing whitespace
// is removed, so "a\nb\n\nc" becomes "a\nb".
QString introductionPreview(const QString& introduction) {
  const QStringList lines = text::trimmed(introduction).split(u'\n');
  QStringList kept;
  for (const QString& line : lines) {
    if (text::trimmed(line).isEmpty()) break;
    kept << line;
  }
  QString joined = kept.join(u'\n');
  while (!joined.isEmpty() && joined.back().isSpace())
    joined.chop(1);
  return joined;
}

// Finds the other party in a member list. The first member of wantedType wins; if there is none,
// or wantedType is 0 or less, the first usable member is returned. With members of types 1 and 2,
// asking for 2 gives the second and asking for 3 gives the first. Anything but an array gives no
// result.
std::optional<AccountPeerMember> parseGroupPeer(const nlohmann::json& members,
                                                const QString& userId, qint64 wantedType) {
  if (!members.is_array()) return std::nullopt;
  std::optional<AccountPeerMember> first;
  for (const nlohmann::json& entry : members) {
    if (!entry.is_object()) continue;
    AccountPeerMember m;
    m.memberId = text::trimmed(json::textForm(json::field(entry, "member_id")));
    // Entries without an id are useless as a peer, and the user's own entry is not the other
    // party. With an empty userId no one is left out as the user.
    if (m.memberId.isEmpty() || m.memberId == userId) continue;
    m.memberType = json::parseIntOr(json::field(entry, "member_type"), 0);
    m.nickname = text::trimmed(json::textForm(json::field(entry, "nickname")));
    m.username = text::trimmed(json::textForm(json::field(entry, "username")));
    if (!first) first = m;
    if (wantedType > 0 && wantedType == m.memberType) return m;
  }
  return first;
}

// ---- The controller ----------------------------------------------------------------------------

AccountInfoController::AccountInfoController(QObject* parent)
    : QObject(parent), historySearch_(kAccountHistoryDebounceMs, [] {}) {}

AccountInfoController::AccountInfoController(core::ServiceRegistry& registry,
                                             Environment environment, QObject* parent)
    : QObject(parent), registry_(&registry), env_(std::move(environment)),
      historySearch_(kAccountHistoryDebounceMs, [this] {
        // The query is read when the debounce fires, so it is the latest text and not the one that
        // scheduled the call. An emptied query clears the old results instead of starting a
        // search.
        const QString query = text::trimmed(historyQuery.value());
        if (query.isEmpty()) {
          historyResults = QList<im::SessionModel>();
          bump();
          return;
        }
        runHistorySearch(query);
      }) {
  // A chat service passed in the environment takes precedence over the registered one. Services
  // that are not registered are not looked up, which is why the methods test these pointers before
  // use.
  im_ = env_.chat;
  if (!im_ && registry.isRegistered<im::ImService>()) im_ = registry.find<im::ImService>();
  if (registry.isRegistered<FriendService>()) friends_ = registry.find<FriendService>();
  if (registry.isRegistered<im::SessionService>()) sessions_ = registry.find<im::SessionService>();
  if (registry.isRegistered<auth::AuthService>()) auth_ = registry.find<auth::AuthService>();
}

// Closing here removes the callbacks that capture this before the members they use are destroyed.
// After an explicit onClose it does nothing.
AccountInfoController::~AccountInfoController() {
  onClose();
}

FriendService* AccountInfoController::friendService() const {
  return friends_;
}

void AccountInfoController::toast(const QString& text, bool isError) const {
  if (env_.showToast) env_.showToast(text, isError);
}

// Announces a change in two ways: the revision for code that observes the property, and the signal
// for ordinary connections.
void AccountInfoController::bump() {
  pageRevision = pageRevision.value() + 1;
  Q_EMIT changed();
}

// Runs once, and not at all after onClose. The order matters: route values come first, the
// matching session then fills gaps, and the friend or agent data goes last because it overwrites
// names already set.
void AccountInfoController::onInit(const QVariant& arguments, const QMap<QString, QString>& query) {
  if (initialised_ || closed_) return;
  initialised_ = true;
  const QVariantMap args = routeArguments(arguments);
  groupKey = text::trimmed(readRouteArg(args, query, QStringLiteral("group_key")));
  sessionId = text::trimmed(readRouteArg(args, query, QStringLiteral("session_id")));
  // The title as passed: blanks are kept (a blank one falls through to the query).
  title = readRouteArg(args, query, QStringLiteral("title"));
  // A number in the arguments is read as a number; text, from either source, is parsed.
  const QVariant rawType = args.value(QStringLiteral("peer_type"));
  // A missing or null value takes the text branch, where the query is tried and then "1". A value
  // of a type that is neither text nor a number ends at 1 without a look at the query.
  if (rawType.isValid() && rawType.typeId() != QMetaType::QString && !rawType.isNull())
    peerType = readRouteIntArg(rawType, 1);
  else
    peerType = readRouteIntArg(
        readRouteArg(args, query, QStringLiteral("peer_type"), QStringLiteral("1")), 1);
  const QString routePeer = text::trimmed(readRouteArg(args, query, QStringLiteral("peer_id")));
  // Remembered because a peer id named by the route outranks the session: applyResolvedSession
  // then leaves the peer's fields alone. An id taken from the group key does not count as coming
  // from the route.
  peerIdFromRoute = !routePeer.isEmpty();
  peerId = peerIdFromRoute ? routePeer : peerIdFromGroupKey(groupKey);
  nickname = text::trimmed(readRouteArg(args, query, QStringLiteral("nickname")));
  username = text::trimmed(readRouteArg(args, query, QStringLiteral("username")));
  introduction = text::trimmed(readRouteArg(args, query, QStringLiteral("introduction")));
  avatarUrl = text::trimmed(readRouteArg(args, query, QStringLiteral("avatar_url")));

  applyResolvedSession();
  fillFromFriendCaches();
  fillFromAgents();
  watchLists();
  // The page is refreshed at once on each edit, since the history switches between search results
  // and the full list as the query becomes filled or empty. The search itself waits for the
  // debounce.
  notifiers_.push_back(historyQuery.addNotifier([this] {
    bump();
    historySearch_.schedule();
  }));
  bump();
  // Called after bump(), so what the route and the caches supplied is announced before loading
  // starts. The task is not awaited here.
  loadPeer();
}

// The flag is set first and is never reset, so later calls return at once and a closed controller
// cannot be initialised again. A pending search is cancelled together with the subscriptions.
void AccountInfoController::onClose() {
  if (closed_) return;
  closed_ = true;
  historySearch_.cancel();
  notifiers_.clear();
  for (const QMetaObject::Connection& c : connections_)
    QObject::disconnect(c);
  connections_.clear();
}

void AccountInfoController::watchLists() {
  if (friends_) {
    QAbstractItemModel* model = &friends_->friends;
    // Shared by the model signals below, so that whichever way the list changes, the names are
    // read again. isFriend() reads friendsRevision, which lets a property binding that calls it
    // notice the change.
    const auto onFriends = [this] {
      friendsRevision = friendsRevision.value() + 1;
      fillFromFriendCaches();
      bump();
    };
    connections_.push_back(connect(model, &QAbstractItemModel::modelReset, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::dataChanged, this, onFriends));
    // Profile details have a revision of their own, apart from the list model's signals, so they
    // need a separate subscription.
    notifiers_.push_back(friends_->profileRevision.addNotifier([this] {
      fillFromFriendCaches();
      bump();
    }));
  }
  if (env_.agents.owner && env_.agents.own) {
    notifiers_.push_back(env_.agents.own->addNotifier([this] {
      // The owner was known to be set only when the notifier was added, so it is tested again on
      // each call before the agents are read.
      if (!env_.agents.owner) return;
      agentsRevision = agentsRevision.value() + 1;
      fillFromAgents();
      bump();
    }));
  }
  if (im_) {
    QAbstractItemModel* list = &im_->sessionList();
    // No fields are refilled here: the history and the session title are computed from the session
    // list when asked for, so announcing the change is enough.
    const auto onSessions = [this] { bump(); };
    connections_.push_back(connect(list, &QAbstractItemModel::modelReset, this, onSessions));
    connections_.push_back(connect(list, &QAbstractItemModel::layoutChanged, this, onSessions));
    connections_.push_back(connect(list, &QAbstractItemModel::rowsInserted, this, onSessions));
    connections_.push_back(connect(list, &QAbstractItemModel::rowsRemoved, this, onSessions));
    connections_.push_back(connect(list, &QAbstractItemModel::rowsMoved, this, onSessions));
    connections_.push_back(connect(list, &QAbstractItemModel::dataChanged, this, onSessions));
  }
}

// Tries the session id first, then the group key, then the peer id. A session id without a match
// falls through to the next step, but a group key without a match ends the search: the peer id is
// tried only when there is no group key.
std::optional<im::SessionModel> AccountInfoController::resolvePeerFromSession() const {
  if (!im_) return std::nullopt;
  const QList<im::SessionModel>& all = im_->sessionList().items();
  if (!sessionId.isEmpty())
    for (const im::SessionModel& s : all)
      if (s.sessionId == sessionId) return s;
  const auto top = [](const QList<im::SessionModel>& matches) -> std::optional<im::SessionModel> {
    if (matches.isEmpty()) return std::nullopt;
    // compareForList is negative when its first session sorts ahead, so the minimum is the match
    // that would stand highest in the list.
    return *std::min_element(matches.begin(), matches.end(),
                             [](const im::SessionModel& a, const im::SessionModel& b) {
                               return im::SessionModel::compareForList(a, b) < 0;
                             });
  };
  QList<im::SessionModel> matches;
  if (!groupKey.isEmpty()) {
    for (const im::SessionModel& s : all)
      if (conversationKeyFor(s) == groupKey) matches << s;
    return top(matches);
  }
  const QString peer = peerId.value();
  if (!peer.isEmpty()) {
    for (const im::SessionModel& s : all)
      if (isPrivate(s) && text::trimmed(s.peerId) == peer) matches << s;
    return top(matches);
  }
  return std::nullopt;
}

void AccountInfoController::applyResolvedSession() {
  const std::optional<im::SessionModel> found = resolvePeerFromSession();
  if (!found) return;
  sessionId = found->sessionId;
  // With a peer id from the route, the session supplies only its id and, if needed, the title.
  // Otherwise it also fills blank names and its positive type replaces the current one, so a
  // session of type 2 overrides the default of 1.
  if (!peerIdFromRoute) {
    if (groupKey.isEmpty()) groupKey = conversationKeyFor(*found);
    fillWhenBlank(peerId, found->peerId);
    fillWhenBlank(nickname, found->peerNickname);
    fillWhenBlank(username, found->peerUsername);
    if (found->peerType > 0) peerType = found->peerType;
  }
  if (text::trimmed(title).isEmpty() && im_) title = im_->titleOfSession(*found);
}

// Applies to people only. Values found in the caches replace those already set, unlike
// applyResolvedSession, which fills only blank names.
void AccountInfoController::fillFromFriendCaches() {
  if (peerType != 1 || !friends_) return;
  const QString peer = peerId.value();
  if (peer.isEmpty()) return;
  takeWhenGiven(nickname, friendListName(*friends_, peer));
  takeWhenGiven(username, friends_->usernameOf(peer));
  takeWhenGiven(avatarUrl, friends_->avatarUrlFor(peer));
  takeWhenGiven(introduction, friends_->introductionOf(peer));
  // Once the peer is a friend the request is settled. Clearing the flag lets canAddFriend offer a
  // new request if the friendship ends later.
  if (friends_->isFriend(peer)) friendRequestSent = false;
}

// The pointer leads into the agents' list, so it must be used at once and not kept across a
// co_await or a change of that list. The callers here read it immediately.
const agents::Agent* AccountInfoController::ownAgentWithId(const QString& id) const {
  if (!env_.agents.owner || !env_.agents.own || id.isEmpty()) return nullptr;
  for (const agents::Agent& agent : env_.agents.own->value())
    if (text::trimmed(agent.id) == id) return &agent;
  return nullptr;
}

// The counterpart of fillFromFriendCaches for type 2. Both test peerType, so they can be called
// one after the other and at most one has an effect. The username is left as it is.
void AccountInfoController::fillFromAgents() {
  if (peerType != 2) return;
  const agents::Agent* agent = ownAgentWithId(peerId.value());
  if (!agent) return;
  takeWhenGiven(nickname, agent->agentName);
  takeWhenGiven(avatarUrl, agent->profile.avatarUrl);
  takeWhenGiven(introduction, agent->introduction);
}

// ---- Derived -----------------------------------------------------------------------------------

QString AccountInfoController::currentConversationKey() const {
  // A known peer decides the key, and a group key that is already private is used unchanged. Peer
  // "42" of type 1 with the group key "session:9" gives "private:1:42". Without a peer the group
  // key is used, then the key of the listed session, and last a key made from the bare session id.
  const QString peer = peerId.value();
  if (!peer.isEmpty()) {
    if (groupKey.startsWith(QStringLiteral("private:"))) return groupKey;
    return QStringLiteral("private:") + QString::number(peerType) + u':' + peer;
  }
  if (!groupKey.isEmpty()) return groupKey;
  if (sessionId.isEmpty()) return {};
  if (im_)
    if (const std::optional<im::SessionModel> s = im_->findSession(sessionId))
      return conversationKeyFor(*s);
  return QStringLiteral("session:") + sessionId;
}

QString AccountInfoController::sessionTitle() const {
  const std::optional<im::SessionModel> found = resolvePeerFromSession();
  return found && im_ ? im_->titleOfSession(*found) : QString();
}

QString AccountInfoController::displayTitle() const {
  // The first candidate that is not blank wins, from the nickname down to the peer id. One that
  // equals the session id is passed over, so the raw id does not appear as a title.
  for (const QString& candidate :
       {nickname.value(), username.value(), title, sessionTitle(), peerId.value()}) {
    const QString t = text::trimmed(candidate);
    if (!t.isEmpty() && t != sessionId) return t;
  }
  return i18n::tr(u"conversations_thread_untitled");
}

// When there is a chat service its account is the one that counts, even if it reports no user;
// auth_ is asked only without a chat service.
QString AccountInfoController::currentUserId() const {
  if (im_) return text::trimmed(im_->auth().currentUserId().value_or(QString()));
  if (!auth_) return {};
  return text::trimmed(auth_->currentUserId().value_or(QString()));
}

// An unknown user or peer is never oneself, so two empty ids do not match.
bool AccountInfoController::isSelf() const {
  const QString me = currentUserId();
  return !me.isEmpty() && !peerId.value().isEmpty() && me == peerId.value();
}

bool AccountInfoController::isFriend() const {
  (void)friendsRevision.value();
  return friends_ && !peerId.value().isEmpty() && friends_->isFriend(peerId.value());
}

bool AccountInfoController::isOwnAgent() const {
  (void)agentsRevision.value();
  const QString me = currentUserId();
  if (me.isEmpty()) return false;
  const agents::Agent* agent = ownAgentWithId(peerId.value());
  // Being in the list is not enough: the agent's owner must also be the current user.
  return agent && text::trimmed(agent->ownerId) == me;
}

bool AccountInfoController::isSharedAgent() const {
  (void)agentsRevision.value();
  const QString peer = peerId.value();
  if (!env_.agents.owner || !env_.agents.shared || peer.isEmpty()) return false;
  for (const agents::Agent& agent : env_.agents.shared->value())
    if (text::trimmed(agent.id) == peer) return true;
  return false;
}

// Chatting requires a friendship with a person, or an agent that is one's own or shared. Oneself
// and unknown types are refused.
bool AccountInfoController::hasChatAccess() const {
  if (isSelf()) return false;
  if (peerType == 1) return isFriend();
  if (peerType == 2) return isOwnAgent() || isSharedAgent();
  return false;
}

// A request already sent hides the action until fillFromFriendCaches or deleteFriend clears the
// flag.
bool AccountInfoController::canAddFriend() const {
  return !isSelf() && peerType == 1 && !isFriend() && !friendRequestSent.value();
}

bool AccountInfoController::canReport() const {
  return !isSelf() && peerType == 1 && !peerId.value().isEmpty();
}

bool AccountInfoController::canManageFriend() const {
  return !isSelf() && peerType == 1 && isFriend();
}

bool AccountInfoController::canShareProfileCard() const {
  return (peerType == 1 || peerType == 2) && !peerId.value().isEmpty() &&
         !text::trimmed(displayTitle()).isEmpty();
}

QString AccountInfoController::accountText() const {
  const QString user = text::trimmed(username.value());
  if (!user.isEmpty()) return QStringLiteral("@") + user;
  const QString peer = text::trimmed(peerId.value());
  return peer.isEmpty() ? QStringLiteral("-") : peer;
}

QString AccountInfoController::userIdText() const {
  const QString peer = text::trimmed(peerId.value());
  return peer.isEmpty() ? QStringLiteral("-") : peer;
}

// Prefers ids to the title, because the title can change while names are still loading.
QString AccountInfoController::avatarKey() const {
  const QString peer = text::trimmed(peerId.value());
  if (!peer.isEmpty()) return peer;
  const QString session = text::trimmed(sessionId);
  if (!session.isEmpty()) return session;
  return displayTitle();
}

QString AccountInfoController::currentRemark() const {
  if (!friends_) return {};
  return text::trimmed(friends_->remarkNameOf(peerId.value()).value_or(QString()));
}

// With a key, sessions are matched by conversation, so one peer can have several; the session id
// counts only when the key is empty. Of repeated session ids the first is examined and the rest
// are skipped. The incoming order is kept, and callers sort if they need to.
QList<im::SessionModel>
AccountInfoController::selectHistory(const QString& key, const QString& session,
                                     const QList<im::SessionModel>& sessions) const {
  QList<im::SessionModel> out;
  QSet<QString> seen;
  for (const im::SessionModel& s : sessions) {
    if (seen.contains(s.sessionId)) continue;
    seen.insert(s.sessionId);
    const bool keep = !key.isEmpty() ? conversationKeyFor(s) == key
                                     : !session.isEmpty() && text::trimmed(s.sessionId) == session;
    if (keep) out << s;
  }
  return out;
}

// With a query, returns the stored search results, which runHistorySearch has already sorted;
// until a new search finishes these are the previous ones. Without a query, the list is computed
// from the current sessions.
QList<im::SessionModel> AccountInfoController::historySessions() const {
  QList<im::SessionModel> out;
  if (!text::trimmed(historyQuery.value()).isEmpty()) {
    out = historyResults.value();
  } else if (im_) {
    out = selectHistory(currentConversationKey(), text::trimmed(sessionId),
                        im_->sessionList().items());
    std::stable_sort(out.begin(), out.end(), compareHistorySessions);
  }
  return out;
}

// Must choose its source in the same way as historySessions so that the number agrees with the
// list. It skips the sort, which cannot change the count.
int AccountInfoController::historyCount() const {
  if (!text::trimmed(historyQuery.value()).isEmpty()) return int(historyResults.value().size());
  if (!im_) return 0;
  return int(
      selectHistory(currentConversationKey(), text::trimmed(sessionId), im_->sessionList().items())
          .size());
}

// The environment's answer replaces the built-in test, under which a session counts when it has
// agent output state or someone else is composing in it.
bool AccountInfoController::hasCachedSession(const QString& id) const {
  if (env_.hasCachedSession) return env_.hasCachedSession(id);
  return im_ && (im_->agentOutputState(id).has_value() || !im_->othersComposing(id).isEmpty());
}

// For a private session the names stored in it come before the page's own, and a name equal to the
// session id is passed over. Sessions of other types keep the title the chat service gives them.
QString AccountInfoController::historyOpenTitle(const im::SessionModel& session) const {
  const QString base = im_ ? text::trimmed(im_->titleOfSession(session)) : QString();
  if (!isPrivate(session)) return base;
  for (const QString& candidate : {session.peerNickname, session.peerUsername, nickname.value(),
                                   username.value(), title, base}) {
    const QString t = text::trimmed(candidate);
    if (!t.isEmpty() && t != session.sessionId) return t;
  }
  return base;
}

// ---- Header ------------------------------------------------------------------------------------

void AccountInfoController::setHeaderHeight(double height) {
  // NaN means that no height has been set yet, so the first one is always taken. After that,
  // changes below 0.5 are ignored: 200 to 200.3 does nothing.
  if (!std::isnan(height) && std::abs(height - headerHeight) < 0.5) return;
  headerHeight = height;
  updateHeaderCollapsed();
}

void AccountInfoController::setScrollOffset(double offset) {
  scrollOffset_ = offset;
  updateHeaderCollapsed();
}

void AccountInfoController::updateHeaderCollapsed() {
  // The header counts as collapsed slightly before it has fully scrolled away: a height of 200
  // gives a threshold of 192, so offset 192 is not collapsed and 193 is. A height of 8 or less, or
  // none yet, gives 0.
  const double threshold = std::isnan(headerHeight) ? 0 : std::max(0.0, headerHeight - 8);
  headerCollapsed = scrollOffset_ > threshold;
}

// ---- Loads -------------------------------------------------------------------------------------

core::Task<std::optional<AccountPeerMember>> AccountInfoController::findPeerInSessionDetail() {
  co_await core::bindTo(this);
  if (!sessions_) co_return std::nullopt;
  const std::optional<im::SessionModel> found = resolvePeerFromSession();
  // A session missing from the list can still be fetched by the id the route supplied.
  const QString id = found ? text::trimmed(found->sessionId) : text::trimmed(sessionId);
  if (id.isEmpty()) co_return std::nullopt;
  core::Task<im::SessionDetailResult> fetching = im::fetchSessionDetail(*sessions_, id);
  const im::SessionDetailResult detail = co_await fetching;
  if (!detail.data || !detail.data->is_object()) co_return std::nullopt;
  // Only a detail with session_type 1 is searched for a peer; a missing type reads as 0 and gives
  // none.
  if (json::parseIntOr(json::field(*detail.data, "session_type"), 0) != 1) co_return std::nullopt;
  co_return parseGroupPeer(json::field(*detail.data, "members"), currentUserId(), peerType);
}

// Works in two stages: it finds the peer through the session's members if it is unknown, then
// fetches the details still missing. The caches are read and announced in between, so known names
// do not wait for the second fetch.
core::Task<void> AccountInfoController::loadPeer() {
  co_await core::bindTo(this);
  if (text::trimmed(peerId.value()).isEmpty() || peerType < 1) {
    core::Task<std::optional<AccountPeerMember>> finding = findPeerInSessionDetail();
    const std::optional<AccountPeerMember> member = co_await finding;
    if (member) {
      peerId = member->memberId;
      // Set before the caches are read below, since peerType decides whether the friend or the
      // agent data applies.
      if (member->memberType > 0) peerType = member->memberType;
      fillWhenBlank(nickname, member->nickname);
      fillWhenBlank(username, member->username);
    }
  }
  fillFromFriendCaches();
  fillFromAgents();
  bump();
  if (peerType == 2) {
    // The agents are refreshed only when their list is neither loaded nor holding any entries.
    // Type 2 returns after this block in any case and does not reach the user profile fetch.
    if (env_.agents.owner && env_.agents.refresh && env_.agents.loaded && env_.agents.own &&
        !env_.agents.loaded->value() && env_.agents.own->value().isEmpty()) {
      profileLoading = true;
      core::Task<void> refreshing = env_.agents.refresh();
      co_await refreshing;
      profileLoading = false;
      fillFromAgents();
      bump();
    }
    co_return;
  }
  const QString peer = text::trimmed(peerId.value());
  if (!friends_ || peer.isEmpty()) co_return;
  // The fetch is skipped when nickname, username and introduction are all known; a missing avatar
  // alone does not cause one.
  if (!text::trimmed(nickname.value()).isEmpty() && !text::trimmed(username.value()).isEmpty() &&
      !text::trimmed(introduction.value()).isEmpty())
    co_return;
  profileLoading = true;
  QPointer<FriendService> service = friends_;
  core::Task<std::optional<QString>> fetching = service->fetchUserProfile(peer);
  // The returned value is not read: the fields are filled from the friend service's caches just
  // below.
  co_await fetching;
  profileLoading = false;
  fillFromFriendCaches();
  bump();
}

core::Task<void> AccountInfoController::runHistorySearch(QString query) {
  co_await core::bindTo(this);
  // Each search takes a number, and only the latest may store its results. If "a" takes 1 and "ab"
  // takes 2, the rows for "a" are dropped when they arrive after "ab" has started.
  const qint64 generation = ++historySearchGeneration;
  // The key and the session are read before the wait, so the rows are filtered for the
  // conversation that was open when the search began.
  const QString key = currentConversationKey();
  const QString session = text::trimmed(sessionId);
  core::Task<core::Outcome<std::vector<nlohmann::json>>> searching =
      env_.searchSessionRows ? env_.searchSessionRows(QStringList{query})
                             : store::LocalDb::searchSessionRows(QStringList{query});
  const core::Outcome<std::vector<nlohmann::json>> rows = co_await searching;
  // A newer search owns the results.
  if (generation != historySearchGeneration) co_return;
  QList<im::SessionModel> sessions;
  // A failed search leaves the list empty and so clears earlier results; a row that cannot be read
  // is skipped without losing the others.
  if (rows.ok())
    for (const nlohmann::json& row : rows.value()) {
      const json::ReadResult<im::SessionModel> read = im::SessionModel::fromDbRow(row);
      if (read.ok()) sessions << *read;
    }
  // The rows are not limited to this conversation by the query, so they are narrowed here with the
  // same rule as the unsearched history.
  QList<im::SessionModel> kept = selectHistory(key, session, sessions);
  std::stable_sort(kept.begin(), kept.end(), compareHistorySessions);
  historyResults = kept;
  bump();
}

// ---- Actions -----------------------------------------------------------------------------------

core::Task<void> AccountInfoController::openChatWithPeer(QString peer, qint64 type) {
  co_await core::bindTo(this);
  if (!sessions_ || !env_.ensurePrivateSession) co_return;
  core::Task<std::optional<QString>> ensuring =
      env_.ensurePrivateSession(displayTitle(), peer, type);
  const std::optional<QString> session = co_await ensuring;
  // A missing or blank session id means failure and is the only outcome reported here.
  if (!session || text::trimmed(*session).isEmpty())
    toast(i18n::tr(u"contacts_create_session_failed"), true);
}

core::Task<void> AccountInfoController::addFriend() {
  co_await core::bindTo(this);
  const QString peer = text::trimmed(peerId.value());
  if (!canAddFriend() || !friends_ || peer.isEmpty() || actionBusy.value()) co_return;
  // The flag is shared by addFriend, startChat, saveRemark and deleteFriend, so while one of them
  // runs the others return early. Each clears it at its end, and an early return must come before
  // it is set.
  actionBusy = true;
  core::Task<FriendRequestSendResult> sending = friends_->sendFriendRequest(peer);
  const FriendRequestSendResult result = co_await sending;
  if (result.sent) {
    if (result.becameFriend) {
      fillFromFriendCaches();
      bump();
      // Calls openChatWithPeer directly because actionBusy is still set, which would make
      // startChat return without doing anything.
      core::Task<void> opening = openChatWithPeer(peer, 1);
      co_await opening;
    } else {
      friendRequestSent = true;
      bump();
      toast(i18n::tr(u"account_info_friend_request_sent"), false);
    }
  }
  actionBusy = false;
}

core::Task<void> AccountInfoController::startChat() {
  co_await core::bindTo(this);
  const QString peer = text::trimmed(peerId.value());
  // The permission is checked again here and not left to the page, since the friendship or the
  // agents may have changed since the button was shown.
  if (!hasChatAccess() || !sessions_ || peer.isEmpty() || peerType <= 0 || actionBusy.value())
    co_return;
  actionBusy = true;
  core::Task<void> opening = openChatWithPeer(peer, peerType);
  co_await opening;
  actionBusy = false;
}

// Returns whether the remark was saved; the outcome of the list refresh that follows does not
// affect it. The names are read again first, so the page shows the new remark before the refresh
// ends.
core::Task<bool> AccountInfoController::saveRemark(QString remark) {
  co_await core::bindTo(this);
  const QString peer = text::trimmed(peerId.value());
  if (!canManageFriend() || !friends_ || peer.isEmpty() || actionBusy.value()) co_return false;
  actionBusy = true;
  core::Task<bool> saving = friends_->updateRemark(peer, remark);
  const bool saved = co_await saving;
  if (saved) {
    fillFromFriendCaches();
    bump();
    if (im_) {
      core::Task<core::Outcome<void>> refreshing = im_->refreshSessionList();
      co_await refreshing;
    }
  }
  actionBusy = false;
  co_return saved;
}

core::Task<bool> AccountInfoController::deleteFriend() {
  co_await core::bindTo(this);
  const QString peer = text::trimmed(peerId.value());
  if (!canManageFriend() || !friends_ || peer.isEmpty() || actionBusy.value()) co_return false;
  actionBusy = true;
  core::Task<bool> deleting = friends_->deleteFriend(peer);
  const bool deleted = co_await deleting;
  if (deleted) {
    // Cleared so that canAddFriend can offer a request again. Names already shown stay, because
    // the cache read below replaces them only with values that are not blank.
    friendRequestSent = false;
    fillFromFriendCaches();
    bump();
    if (im_) {
      core::Task<core::Outcome<void>> refreshing = im_->refreshSessionList();
      co_await refreshing;
    }
  }
  actionBusy = false;
  co_return deleted;
}

// Only opens the report route, passing the ids along with the title, account text and avatar the
// page shows.
void AccountInfoController::reportUser() {
  if (!canReport() || !env_.openRoute) return;
  env_.openRoute(QStringLiteral("/report"),
                 QVariantMap{{QStringLiteral("target_type"), QStringLiteral("user")},
                             {QStringLiteral("target_user_id"), text::trimmed(peerId.value())},
                             {QStringLiteral("target_session_id"), QString()},
                             {QStringLiteral("source_session_id"), text::trimmed(sessionId)},
                             {QStringLiteral("title"), displayTitle()},
                             {QStringLiteral("subtitle"), accountText()},
                             {QStringLiteral("avatar_url"), text::trimmed(avatarUrl.value())}});
}

core::Task<void> AccountInfoController::shareProfileCard() {
  co_await core::bindTo(this);
  // Checked before the picker opens, so the user is not shown a choice without entries.
  if (!env_.pickForwardTarget || (env_.noForwardTargets && env_.noForwardTargets())) {
    toast(i18n::tr(u"chat_forward_no_target"), true);
    co_return;
  }
  core::Task<std::optional<QString>> picking = env_.pickForwardTarget();
  const std::optional<QString> target = co_await picking;
  // No target means the picker was dismissed, which needs no message. The page may also have been
  // closed during the wait, so closed_ is tested after each of the two waits.
  if (!target || closed_) co_return;
  core::Task<int> sending = sendProfileCard(*target);
  const int count = co_await sending;
  if (closed_) co_return;
  if (count > 0)
    toast(i18n::tr(u"chat_forward_queued", {{QStringLiteral("count"), QString::number(count)}}),
          false);
  else
    toast(i18n::tr(u"chat_forward_failed"), true);
}

// Returns the number of messages accepted, 1 or 0. Each failure gives 0, whether a missing target,
// an account that cannot be shared, a card that could not be built or a refused message, and
// shareProfileCard reports them alike.
core::Task<int> AccountInfoController::sendProfileCard(QString targetSessionId) {
  co_await core::bindTo(this);
  const QString target = text::trimmed(targetSessionId);
  if (!canShareProfileCard() || target.isEmpty() || !im_) co_return 0;
  // The narrowing to int loses nothing, since canShareProfileCard has just limited peerType to 1
  // or 2.
  const cards::CardMessageBuild card =
      cards::buildUserProfileCardMessage(text::trimmed(peerId.value()), displayTitle(),
                                         int(peerType), text::trimmed(avatarUrl.value()));
  if (!card.ok()) co_return 0;
  im::SendMessageOptions options;
  options.extra = nlohmann::json::object();
  core::Task<bool> sending = im_->sendMessage(card.content->text, target, std::move(options));
  const bool stored = co_await sending;
  co_return stored ? 1 : 0;
}

// ---- History tiles -----------------------------------------------------------------------------

void AccountInfoController::openHistorySession(const im::SessionModel& session) {
  // Recorded and announced before the chat opens, so the page already knows the opened session
  // when navigation begins.
  openedSessionId = session.sessionId;
  bump();
  if (env_.openChat) env_.openChat(session.sessionId, historyOpenTitle(session), session.type);
}

core::Task<QStringList> AccountInfoController::favoriteIds() {
  co_await core::bindTo(this);
  if (!env_.listFavoriteIds) co_return QStringList();
  core::Task<QStringList> listing = env_.listFavoriteIds();
  co_return co_await listing;
}

core::Task<void> AccountInfoController::setHistorySessionPinned(im::SessionModel session,
                                                                bool pinned) {
  co_await core::bindTo(this);
  if (!im_) co_return;
  core::Task<bool> pinning = im_->setSessionPinned(session.sessionId, pinned);
  // The list is refreshed only after a successful change; on failure nothing has altered and the
  // old state stays.
  if (!co_await pinning) co_return;
  core::Task<core::Outcome<void>> refreshing = im_->refreshSessionList();
  co_await refreshing;
}

core::Task<void> AccountInfoController::setHistorySessionMuted(im::SessionModel session,
                                                               bool muted) {
  co_await core::bindTo(this);
  if (!im_) co_return;
  core::Task<bool> muting = im_->setSessionMuted(session.sessionId, muted);
  // As with pinning, a failed change ends here without a refresh.
  if (!co_await muting) co_return;
  core::Task<core::Outcome<void>> refreshing = im_->refreshSessionList();
  co_await refreshing;
}

core::Task<void> AccountInfoController::toggleHistoryFavorite(im::SessionModel session,
                                                              bool wasFavorite) {
  co_await core::bindTo(this);
  if (env_.setFavorite) {
    // The caller passes the state before the tap, so the opposite is requested. The result is not
    // examined: the ids are refreshed either way, so the page goes by them and not by an assumed
    // success.
    core::Task<bool> changing = env_.setFavorite(session.sessionId, !wasFavorite);
    co_await changing;
  }
  if (env_.refreshFavoriteIds) {
    core::Task<void> refreshing = env_.refreshFavoriteIds();
    co_await refreshing;
  }
}

} // namespace yorb::contacts
