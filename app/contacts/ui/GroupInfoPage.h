#pragma once

// GroupInfoPage: the screen of "/group-info". A header card with the group's member mosaic, name
// and member count, then the members, people and agents alike, each marked when it is the user or
// a friend; a person's line opens that person's account page. While the first load runs the page
// shows a progress ring, and when it fails with nothing to show, the error view with a retry.
// The page keeps no state: it shows its controller and calls it.

#include "contacts/GroupInfoController.h"

#include <QAbstractButton>
#include <QProperty>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class ElidedLabel;
class LetterAvatar;
class PageAppBar;
class ThemedLabel;
} // namespace yorb::core

namespace yorb::contacts {

class GroupLoadErrorView;

// One member line: avatar, name, subtitle, the self or friend badge and, for people, a chevron.
// Only person lines take presses.
class GroupMemberTile : public QAbstractButton {
  Q_OBJECT
public:
  explicit GroupMemberTile(const GroupMemberItem& item, QWidget* parent = nullptr);

  const GroupMemberItem& item() const { return item_; }
  // "@username", else the id of a person, else "AI".
  static QString subtitleOf(const GroupMemberItem& item);
  // The badge text: `group_info_me`, `group_info_friend` or "".
  static QString badgeOf(const GroupMemberItem& item);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  GroupMemberItem item_;
};

class GroupInfoPage : public QWidget {
  Q_OBJECT
public:
  explicit GroupInfoPage(GroupInfoController& controller, QWidget* parent = nullptr);
  ~GroupInfoPage() override;

  GroupInfoController& controller() const { return controller_; }
  core::PageAppBar* appBar() const { return bar_; }
  GroupLoadErrorView* errorView() const { return error_; }
  QWidget* progress() const { return progress_; }
  QWidget* content() const;
  QString headerTitleText() const;
  QString memberCountText() const;
  core::LetterAvatar* headerAvatar() const { return avatar_; }
  QList<GroupMemberTile*> tiles() const { return tiles_; }

private:
  void refresh();
  void rebuildMembers();

  GroupInfoController& controller_;
  core::PageAppBar* bar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  GroupLoadErrorView* error_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  core::LetterAvatar* avatar_ = nullptr;
  core::ElidedLabel* title_ = nullptr;
  core::ThemedLabel* count_ = nullptr;
  QVBoxLayout* membersColumn_ = nullptr;
  QWidget* membersCard_ = nullptr;
  QList<GroupMemberTile*> tiles_;
  QList<GroupMemberItem> shown_;
  bool shownOnce_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::contacts
