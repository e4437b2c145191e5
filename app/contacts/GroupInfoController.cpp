/*
 * Opening the page reads the route, starts watching the friend, profile, agent and member sources,
 * and then loads the group. A load runs in stages: fetch the detail, settle the title, prefetch
 * profiles and agents, build the rows. Changes in friends, profiles or agents rebuild the existing
 * rows without a request, while a newer member revision starts another load. Overlapping loads are
 * told apart by a counter, and the newest one owns the page. Properties hold the state, and
 * changed() tells the page to read it again.
 */
#include "contacts/GroupInfoController.h"

#include "auth/AuthService.h"
#include "contacts/AccountInfoController.h"
#include "contacts/FriendListName.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

#include <QUrlQuery>

namespace yorb::contacts {

namespace {

QString memberText(const nlohmann::json& entry, const char* key) {
  return text::trimmed(json::textForm(json::field(entry, key)));
}

} // namespace

GroupInfoController::GroupInfoController(QObject* parent) : QObject(parent) {}

// Any of the services may be absent, so each use checks its pointer first. A chat service given in
// the environment wins over the registered one.
GroupInfoController::GroupInfoController(core::ServiceRegistry& registry, Environment environment,
                                         QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
  im_ = env_.chat;
  if (!im_ && registry.isRegistered<im::ImService>()) im_ = registry.find<im::ImService>();
  if (registry.isRegistered<FriendService>()) friends_ = registry.find<FriendService>();
  if (registry.isRegistered<im::SessionService>()) sessions_ = registry.find<im::SessionService>();
  if (registry.isRegistered<auth::AuthService>()) auth_ = registry.find<auth::AuthService>();
}

GroupInfoController::~GroupInfoController() {
  onClose();
}

void GroupInfoController::onInit(const QVariant& arguments, const QMap<QString, QString>& query) {
  // Runs once, and not at all after onClose, so the workers cannot be installed twice or on a
  // closed page.
  if (initialised_ || closed_) return;
  initialised_ = true;
  const QVariantMap args = routeArguments(arguments);
  sessionId = text::trimmed(readRouteArg(args, query, QStringLiteral("session_id")));
  title = text::trimmed(readRouteArg(args, query, QStringLiteral("title")));
  if (title.value().isEmpty() && im_)
    title = text::trimmed(im_->sessionDisplayTitle(sessionId.value(), QString()));
  // Noted before the workers are installed: the first load covers this revision, so only a higher
  // one should cause another load.
  if (im_) seenMembersRevision_ = im_->groupMembersRevision(sessionId.value());
  watchLists();
  loadGroupDetail();
}

// Also called by the destructor, so a second call does nothing. closed_ is what loadGroupDetail
// checks after each wait.
void GroupInfoController::onClose() {
  if (closed_) return;
  closed_ = true;
  // Destroying a QPropertyNotifier removes its callback, which ends the profile and agent
  // notifications.
  notifiers_.clear();
  for (const QMetaObject::Connection& c : connections_)
    QObject::disconnect(c);
  connections_.clear();
}

void GroupInfoController::watchLists() {
  if (friends_) {
    QAbstractItemModel* model = &friends_->friends;
    const auto onFriends = [this] { refreshMemberItems(); };
    // The five signals together cover a refilled list, a new order, added and removed rows, and
    // edited entries. Each leads to the same full rebuild.
    connections_.push_back(connect(model, &QAbstractItemModel::modelReset, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, onFriends));
    connections_.push_back(connect(model, &QAbstractItemModel::dataChanged, this, onFriends));
    // Fetched profiles bring usernames and avatars of people who are not friends.
    notifiers_.push_back(friends_->profileRevision.addNotifier([this] { refreshMemberItems(); }));
  }
  // `own` is a plain pointer that may be read only while `owner` lives, hence the check here and
  // again inside the callback.
  if (env_.agents.owner && env_.agents.own)
    notifiers_.push_back(env_.agents.own->addNotifier([this] {
      if (env_.agents.owner) refreshMemberItems();
    }));
  // A member joined, left or changed: the rows come from the service again.
  if (im_)
    connections_.push_back(connect(im_, &im::ImService::groupMembersRevisionChanged, this,
                                   [this](const QString& id, qint64 revision) {
                                     // The signal carries the id of the group that changed, so
                                     // other groups are filtered out. With 4 already seen, a
                                     // repeated 4 is ignored and 5 loads the group again.
                                     if (id != sessionId.value()) return;
                                     if (revision <= seenMembersRevision_) return;
                                     seenMembersRevision_ = revision;
                                     loadGroupDetail();
                                   }));
}

// ---- Reading and building ----------------------------------------------------------------------

QList<GroupMember> GroupInfoController::parseMembers(const nlohmann::json& value) {
  // Anything but an array gives an empty list. Entries that are not objects or have no id are
  // dropped, the rest keep their order, and an unreadable type or role becomes 0.
  QList<GroupMember> out;
  if (!value.is_array()) return out;
  for (const nlohmann::json& entry : value) {
    if (!entry.is_object()) continue;
    GroupMember member;
    member.memberId = memberText(entry, "member_id");
    if (member.memberId.isEmpty()) continue;
    member.memberType = json::parseIntOr(json::field(entry, "member_type"), 0);
    member.role = json::parseIntOr(json::field(entry, "role"), 0);
    member.nickname = memberText(entry, "nickname");
    out.append(member);
  }
  return out;
}

// A currentUser function in the environment decides alone: when it gives no user, AuthService is
// not asked.
std::optional<auth::AuthUser> GroupInfoController::signedInUser() const {
  if (env_.currentUser) return env_.currentUser();
  if (!auth_) return std::nullopt;
  return auth_->user();
}

// The result points into the list held by the agent property, so it must be used before that list
// can change and not be kept across a co_await.
const agents::Agent* GroupInfoController::ownAgentWithId(const QString& id) const {
  if (!env_.agents.owner || !env_.agents.own) return nullptr;
  const QList<agents::Agent>& list = env_.agents.own->value();
  for (const agents::Agent& agent : list)
    if (agent.id == id) return &agent;
  return nullptr;
}

GroupMemberItem GroupInfoController::buildMemberItem(const GroupMember& member) const {
  GroupMemberItem item;
  item.memberId = member.memberId;
  item.memberType = member.memberType;
  item.role = member.role;
  // Agents are named by group nickname, then by the own agent's name, then "Agent". Somebody
  // else's agent is not in the own list, so without a nickname it shows "Agent" and no avatar.
  // Returning here leaves username, isFriend and isMe at their defaults.
  if (member.memberType == 2) {
    const agents::Agent* agent = ownAgentWithId(member.memberId);
    QString name = member.nickname;
    if (name.isEmpty() && agent) name = text::trimmed(agent->agentName);
    item.displayName = name.isEmpty() ? QStringLiteral("Agent") : name;
    item.avatarUrl = agent ? text::trimmed(agent->profile.avatarUrl) : QString();
    return item;
  }
  const std::optional<auth::AuthUser> user = signedInUser();
  const QString me = user ? text::trimmed(user->id) : QString();
  // With nobody signed in `me` is empty, and the first test keeps it from matching any member.
  item.isMe = !me.isEmpty() && me == member.memberId;
  // The group nickname outranks every other name. For the user's own row the account's nickname
  // and then its username follow; for others the friend service is asked. Member "u7" with no name
  // from any of these is shown as "u7".
  QString name = member.nickname;
  if (item.isMe) {
    if (name.isEmpty()) name = text::trimmed(user->nickname);
    if (name.isEmpty()) name = text::trimmed(user->username);
    item.username = text::trimmed(user->username);
    item.avatarUrl = text::trimmed(user->avatarUrl.value_or(QString()));
  } else if (friends_) {
    if (name.isEmpty())
      name = text::trimmed(friendListName(*friends_, member.memberId).value_or(QString()));
    item.username = text::trimmed(friends_->usernameOf(member.memberId).value_or(QString()));
    item.avatarUrl = text::trimmed(friends_->avatarUrlFor(member.memberId).value_or(QString()));
  }
  item.displayName = name.isEmpty() ? member.memberId : name;
  item.isFriend = friends_ && friends_->isFriend(member.memberId);
  return item;
}

void GroupInfoController::refreshMemberItems() {
  const QList<GroupMemberItem> current = members.value();
  // Before the first load has filled the rows there is nothing to rebuild.
  if (current.isEmpty()) return;
  QList<GroupMemberItem> rebuilt;
  rebuilt.reserve(current.size());
  // The shown name goes in as the nickname, which buildMemberItem ranks first. A rebuild therefore
  // renews usernames, avatars and marks, while names stay until the next load.
  for (const GroupMemberItem& row : current)
    rebuilt.append(
        buildMemberItem(GroupMember{row.memberId, row.memberType, row.role, row.displayName}));
  // The profile revision rises once per stored profile, so one batch can cause many rebuilds.
  // Those that alter no row end here without a signal.
  if (rebuilt == current) return;
  members = rebuilt;
  Q_EMIT changed();
}

// ---- Loads -------------------------------------------------------------------------------------

bool GroupInfoController::hasDetailSource() const {
  return bool(env_.fetchSessionDetail) || sessions_;
}

core::Task<void> GroupInfoController::loadGroupDetail() {
  // Ties the coroutine to the controller, so that it does not resume on a destroyed page.
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId.value());
  if (id.isEmpty()) {
    errorText = i18n::tr(u"session_error_session_id_required");
    Q_EMIT changed();
    co_return;
  }
  if (!hasDetailSource()) {
    errorText = i18n::tr(u"common_unknown_error");
    Q_EMIT changed();
    co_return;
  }
  // Marks this load as the newest. If load 1 is waiting when a member change starts load 2, load 1
  // wakes to find 1 != 2 and leaves without touching the page; `loading` stays true until load 2
  // ends.
  const qint64 generation = ++loadGeneration_;
  loading = true;
  errorText = QString();
  Q_EMIT changed();

  im::SessionDetailResult detail;
  if (env_.fetchSessionDetail) {
    core::Task<im::SessionDetailResult> reading = env_.fetchSessionDetail(id);
    detail = co_await std::move(reading);
  } else {
    core::Task<im::SessionDetailResult> reading = im::fetchSessionDetail(*sessions_, id);
    detail = co_await std::move(reading);
  }
  // A later load (a member change meanwhile) owns the page now.
  if (generation != loadGeneration_ || closed_) co_return;

  // Called after the results or the error are in place, so the page gets them together with the
  // end of loading.
  const auto finish = [this] {
    loading = false;
    Q_EMIT changed();
  };
  // A failed read sets the error text but leaves the title and rows of an earlier load on the
  // page.
  if (!detail.data || !detail.data->is_object()) {
    const QString message = text::trimmed(detail.message);
    errorText = message.isEmpty() ? i18n::tr(u"common_unknown_error") : message;
    finish();
    co_return;
  }
  const nlohmann::json data = *detail.data;
  // Only type 2 is accepted as a group; a missing or unreadable type reads as 0 and is refused
  // too.
  if (json::parseIntOr(json::field(data, "session_type"), 0) != 2) {
    errorText = i18n::tr(u"common_error");
    finish();
    co_return;
  }
  // `group_name` present (even blank) wins over `title`.
  const auto groupName = data.find("group_name");
  // A null group_name counts as absent. With group_name "" and title "Team" the name comes out
  // empty, and the title already shown is kept instead of "Team".
  const bool hasGroupName = groupName != data.end() && !groupName->is_null();
  const QString name =
      text::trimmed(json::textForm(hasGroupName ? *groupName : json::field(data, "title")));
  if (!name.isEmpty())
    title = name;
  else if (text::trimmed(title.value()).isEmpty() && im_)
    title = text::trimmed(im_->sessionDisplayTitle(id, QString(), QStringLiteral("group")));

  const QList<GroupMember> parsed = parseMembers(json::field(data, "members"));
  if (!parsed.isEmpty()) {
    // Profiles come before rows because later rebuilds keep the names chosen here: a row built too
    // early would hold on to the bare id.
    core::Task<void> prefetching = prefetchMemberProfiles(parsed);
    co_await std::move(prefetching);
    // Checked again since the prefetch is a second wait, during which a newer load or a close may
    // have happened.
    if (generation != loadGeneration_ || closed_) co_return;
    QList<GroupMemberItem> rows;
    rows.reserve(parsed.size());
    for (const GroupMember& member : parsed)
      rows.append(buildMemberItem(member));
    members = rows;
  } else {
    // A missing, unreadable or empty member list clears the rows of an earlier load.
    members = QList<GroupMemberItem>();
  }
  finish();
}

// Takes the list by value so that the coroutine has its own copy while it waits. Members whose
// type is neither 1 nor 2 need no fetch.
core::Task<void> GroupInfoController::prefetchMemberProfiles(QList<GroupMember> parsed) {
  co_await core::bindTo(this);
  QStringList people;
  bool anyAgent = false;
  for (const GroupMember& member : parsed) {
    if (member.memberType == 1) people.append(member.memberId);
    if (member.memberType == 2) anyAgent = true;
  }
  if (friends_ && !people.isEmpty()) {
    core::Task<void> fetching = friends_->fetchUserProfilesBatch(people);
    co_await std::move(fetching);
  }
  // The agent list is refreshed only while it is empty; once filled, it is used as it stands.
  if (anyAgent && env_.agents.owner && env_.agents.own && env_.agents.refresh &&
      env_.agents.own->value().isEmpty()) {
    core::Task<void> refreshing = env_.agents.refresh();
    co_await std::move(refreshing);
  }
}

// ---- Derived -----------------------------------------------------------------------------------

QString GroupInfoController::headerTitle() const {
  const QString t = text::trimmed(title.value());
  return t.isEmpty() ? i18n::tr(u"chat_group") : t;
}

// The id comes first because it stays the same when the group is renamed.
QString GroupInfoController::avatarKey() const {
  const QString id = text::trimmed(sessionId.value());
  return id.isEmpty() ? headerTitle() : id;
}

void GroupInfoController::openMember(const GroupMemberItem& item) const {
  // Agents and members of unknown type have no account page to open, so their rows stop here.
  if (!item.isPerson() || !env_.openRoute) return;
  const QString id = text::trimmed(item.memberId);
  if (id.isEmpty()) return;
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("peer_id"), id);
  query.addQueryItem(QStringLiteral("peer_type"), QStringLiteral("1"));
  // The id and type travel both in the query and in the arguments; names and avatar go only in the
  // arguments.
  env_.openRoute(QStringLiteral("/account-info?") + query.toString(QUrl::FullyEncoded),
                 QVariantMap{{QStringLiteral("peer_id"), id},
                             {QStringLiteral("peer_type"), QStringLiteral("1")},
                             {QStringLiteral("nickname"), item.displayName},
                             {QStringLiteral("username"), item.username},
                             {QStringLiteral("avatar_url"), item.avatarUrl},
                             {QStringLiteral("title"), item.displayName}});
}

} // namespace yorb::contacts
