#pragma once

// GroupInfoController: the controller of "/group-info", the page of one group session. It reads
// the route's session id and title, loads the group's detail (name and members), prefetches what
// the member rows need (people's profiles, the own agents) and builds the rows: names, usernames,
// avatars, friend and self marks. Friend, profile and agent changes rebuild the rows in place; a
// member change of the group (the chat service's member revision) loads the group again. What
// lies above this floor (the agent lists, opening routes) is handed in as the Environment.
//
// Every routine is bound to the controller: one still waiting when the page closes ends there.

#include "core/async/Task.h"
#include "records/Agent.h"
#include "records/AuthUser.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
class SessionService;
struct SessionDetailResult;
} // namespace yorb::im
namespace yorb::auth {
class AuthService;
}

namespace yorb::contacts {

class FriendService;

// One member as the service lists it.
struct GroupMember {
  QString memberId;      // trimmed, never empty
  qint64 memberType = 0; // 1 a person, 2 an agent, 0 missing or unreadable
  qint64 role = 0;       // 1 member, 2 administrator, 3 owner; 0 missing or unreadable
  QString nickname;      // the member's nickname inside the group, trimmed

  bool operator==(const GroupMember&) const = default;
};

// One row of the page.
struct GroupMemberItem {
  QString memberId;
  qint64 memberType = 0;
  qint64 role = 0;
  QString displayName; // never empty: the member id at worst
  QString username;    // always empty for agents
  QString avatarUrl;
  bool isFriend = false; // always false for agents
  bool isMe = false;     // only the person row of the signed-in user

  bool isPerson() const { return memberType == 1; }
  bool operator==(const GroupMemberItem&) const = default;
};

// How many members the header avatar shows.
inline constexpr int kGroupHeaderAvatarMembers = 9;

class GroupInfoController : public QObject {
  Q_OBJECT
public:
  // The own agents of the agent service, when one is registered; read only while `owner` lives.
  struct AgentSource {
    QPointer<QObject> owner;
    QProperty<QList<agents::Agent>>* own = nullptr;
    std::function<core::Task<void>()> refresh;
  };

  struct Environment {
    AgentSource agents;
    // A named route with its arguments and its query parameters.
    std::function<void(QString, QVariantMap)> openRoute;
    // The chat service; unset: the registry's.
    im::ImService* chat = nullptr;
    // The signed-in user; unset: the registered AuthService's.
    std::function<std::optional<auth::AuthUser>()> currentUser;
    // The session detail read; unset: the registered SessionService's (absent without one).
    std::function<core::Task<im::SessionDetailResult>(QString)> fetchSessionDetail;
  };

  explicit GroupInfoController(QObject* parent = nullptr);
  // Looks up ImService, SessionService, FriendService and AuthService when registered.
  GroupInfoController(core::ServiceRegistry& registry, Environment environment,
                      QObject* parent = nullptr);
  ~GroupInfoController() override;

  Environment& environment() { return env_; }

  // ---- Lifecycle
  // Reads the route's values, installs the list workers and starts the first load.
  void onInit(const QVariant& arguments, const QMap<QString, QString>& query);
  void onClose();

  // ---- Observable state
  QProperty<QString> sessionId;
  QProperty<QString> title;
  QProperty<bool> loading{false};
  QProperty<QString> errorText;
  QProperty<QList<GroupMemberItem>> members;

  // ---- Reading and building
  static QList<GroupMember> parseMembers(const nlohmann::json& value);
  GroupMemberItem buildMemberItem(const GroupMember& member) const;
  // Rebuilds every row from its id, type, role and the name it shows now.
  void refreshMemberItems();

  // ---- Loads
  core::Task<void> loadGroupDetail();
  core::Task<void> prefetchMemberProfiles(QList<GroupMember> parsed);

  // ---- Derived for the page
  // `title` trimmed, else the translated `chat_group`.
  QString headerTitle() const;
  // The trimmed session id, else the header title.
  QString avatarKey() const;
  // Opens the account page of a person row; other rows do nothing.
  void openMember(const GroupMemberItem& item) const;

Q_SIGNALS:
  void changed();

private:
  std::optional<auth::AuthUser> signedInUser() const;
  bool hasDetailSource() const;
  const agents::Agent* ownAgentWithId(const QString& id) const;
  void watchLists();

  im::ImService* im_ = nullptr;
  QPointer<FriendService> friends_;
  QPointer<im::SessionService> sessions_;
  QPointer<auth::AuthService> auth_;
  Environment env_;
  qint64 loadGeneration_ = 0;
  qint64 seenMembersRevision_ = 0;
  bool initialised_ = false;
  bool closed_ = false;
  std::vector<QPropertyNotifier> notifiers_;
  std::vector<QMetaObject::Connection> connections_;
};

} // namespace yorb::contacts
