#pragma once

// GroupInviteController: the controller of the group invite page. It holds the invitation's group
// name (from the route, then from the joined group) and opens the group's chat once the user is a
// member; the rest of the page is built with the invite screen.

#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace yorb::contacts {

class GroupInviteController : public QObject {
  Q_OBJECT
public:
  // Opens a chat page: session id, title, type.
  using OpenChat = std::function<void(const QString&, const QString&, const QString&)>;

  explicit GroupInviteController(QObject* parent = nullptr) : QObject(parent) {}
  // The route's arguments ("group_name" among them) and how a chat is opened.
  GroupInviteController(const QVariantMap& arguments, OpenChat openChat, QObject* parent = nullptr);

  QBindable<QString> bindableGroupName() { return &groupName_; }
  QString groupName() const { return groupName_.value(); }
  void setGroupName(const QString& name) { groupName_ = name; }

  // Opens the group's chat titled with the current group name (trimmed), as a group chat.
  void openGroupChat(const QString& sessionId);

private:
  QProperty<QString> groupName_;
  OpenChat openChat_;
};

} // namespace yorb::contacts
