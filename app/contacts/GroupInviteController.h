#pragma once

// GroupInviteController: the controller of "/group-invite", the page of a scanned or opened group
// code. It shows the group the route came with, resolves the code again for what the service says
// now, and joins the group, or enters it when the resolve confirmed that the user is a member.
// The group code service lies above this floor; the composition root hands in its two calls.
//
// The route's `is_member` and `session_id` only fill the card until the code resolves: they come
// from a link anyone can craft, so entering without a join request needs the resolve's word.
//
// Every routine is bound to the controller: one still waiting when the page closes ends there.

#include "core/async/Task.h"

#include <QMap>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace yorb::contacts {

// The group behind a code, as the resolve reply describes it.
struct GroupInviteInfo {
  QString code;
  QString sessionId;
  QString groupName;
  QString ownerNickname;
  qint64 memberCount = 0;
  bool isMember = false;
};

// A resolve: the group, or the message to show.
struct GroupInviteLookup {
  std::optional<GroupInviteInfo> info;
  QString message;
};

// A join: the group joined (session id and name), or the message to show.
struct GroupInviteJoined {
  QString sessionId;
  QString groupName;
};
struct GroupInviteJoin {
  std::optional<GroupInviteJoined> group;
  QString message;
};

class GroupInviteController : public QObject {
  Q_OBJECT
public:
  // Opens a chat page: session id, title, type.
  using OpenChat = std::function<void(const QString&, const QString&, const QString&)>;

  // The group code service's calls; both unset when no such service is registered.
  struct Environment {
    OpenChat openChat;
    std::function<core::Task<GroupInviteLookup>(QString)> resolveCode;
    std::function<core::Task<GroupInviteJoin>(QString)> joinByCode;
  };

  explicit GroupInviteController(QObject* parent = nullptr) : QObject(parent) {}
  explicit GroupInviteController(Environment environment, QObject* parent = nullptr);

  Environment& environment() { return env_; }

  // Reads the route's values and starts resolving the code (or says it is invalid).
  void onInit(const QVariant& arguments, const QMap<QString, QString>& query);

  // ---- Observable state
  QProperty<QString> code;
  QProperty<QString> sessionId;
  QProperty<QString> ownerNickname;
  QProperty<QString> errorText;
  QProperty<QString> joinErrorText;
  QProperty<qint64> memberCount{0};
  QProperty<bool> isMember{false};
  QProperty<bool> loading{false};
  QProperty<bool> joining{false};

  QBindable<QString> bindableGroupName() { return &groupName_; }
  QString groupName() const { return groupName_.value(); }
  void setGroupName(const QString& name) { groupName_ = name; }
  // True once a resolve reply (or a join) said the user is in the group.
  bool membershipConfirmed() const { return confirmed_; }

  // ---- Reading the route
  // "1", "true" or "yes" in any case, blanks around allowed.
  static bool parseFlag(const QString& value);
  // A decimal integer, else 0.
  static qint64 parseCount(const QString& value);

  // ---- Actions
  core::Task<void> loadInvite();
  core::Task<void> joinGroup();
  // Opens the group's chat titled with the current group name (trimmed), as a group chat.
  void openGroupChat(const QString& sessionId);

  // The name the card shows: the group name, else the translated `conversations_group`.
  QString shownName() const;

Q_SIGNALS:
  void changed();

private:
  QProperty<QString> groupName_;
  Environment env_;
  bool confirmed_ = false;
  bool initialised_ = false;
};

} // namespace yorb::contacts
