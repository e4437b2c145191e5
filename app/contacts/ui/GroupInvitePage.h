#pragma once

// GroupInvitePage: the screen of "/group-invite". One card with the group's avatar, name, owner
// and member count and one button that joins the group, or enters it for a member; a join that
// failed shows its reason above the button. While the code resolves, the card shows what the
// route brought and the button waits; a code that cannot be resolved with no group to show gives
// the error view with a retry.

#include <QProperty>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace yorb::core {
class ElidedLabel;
class LetterAvatar;
class PageAppBar;
class ThemedLabel;
} // namespace yorb::core

namespace yorb::contacts {

class GroupInviteController;
class GroupLoadErrorView;

// A label on the left (dimmed) and its value on the right (semi-bold).
class GroupInviteInfoRow : public QWidget {
  Q_OBJECT
public:
  GroupInviteInfoRow(const QString& label, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const;

private:
  core::ThemedLabel* value_;
};

class GroupInvitePage : public QWidget {
  Q_OBJECT
public:
  explicit GroupInvitePage(GroupInviteController& controller, QWidget* parent = nullptr);
  ~GroupInvitePage() override;

  GroupInviteController& controller() const { return controller_; }
  core::PageAppBar* appBar() const { return bar_; }
  GroupLoadErrorView* errorView() const { return error_; }
  QWidget* card() const { return content_; }
  QPushButton* joinButton() const { return join_; }
  QString nameText() const;
  QString ownerText() const { return owner_->value(); }
  QString countText() const { return count_->value(); }
  QString joinErrorText() const;
  bool showsError() const;

private:
  void refresh();

  GroupInviteController& controller_;
  core::PageAppBar* bar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  GroupLoadErrorView* error_ = nullptr;
  QWidget* content_ = nullptr;
  core::LetterAvatar* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  GroupInviteInfoRow* owner_ = nullptr;
  GroupInviteInfoRow* count_ = nullptr;
  QLabel* joinError_ = nullptr;
  QPushButton* join_ = nullptr;
  QWidget* joinBusy_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::contacts
