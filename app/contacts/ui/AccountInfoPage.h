#pragma once

// AccountInfoPage: the screen of "/account-info". The app bar's title fades to the peer's name
// once the header card scrolls away; the header shows the avatar, the name, the id rows (a tap
// copies an id), the introduction's first paragraph and the primary action (start a chat or add
// the friend); below it the shared history, or the not-friend hint. The menu forwards the profile
// card, edits the remark, reports the user and deletes the friend. The page keeps no state: it
// shows its controller and calls it.

#include <QProperty>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
class LetterAvatar;
class PageAppBar;
class CircularProgressIndicator;
} // namespace yorb::core

namespace yorb::contacts {

class AccountInfoController;
class AccountHistorySection;

// The menu's items, in menu order.
enum class AccountInfoMenuAction { forward, editRemark, report, deleteFriend };

// The items the menu offers for the controller's peer, in order.
std::vector<AccountInfoMenuAction> accountInfoMenuActions(const AccountInfoController& controller);

class AccountInfoPage : public QWidget {
  Q_OBJECT
public:
  explicit AccountInfoPage(AccountInfoController& controller, QWidget* parent = nullptr);
  ~AccountInfoPage() override;

  AccountInfoController& controller() const { return controller_; }
  core::PageAppBar* appBar() const { return bar_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QPushButton* primaryButton() const { return primary_; }
  core::IconButton* menuButton() const { return menu_; }
  AccountHistorySection* historySection() const { return history_; }

  void openMenu();
  void onMenuSelected(AccountInfoMenuAction action);
  void showEditRemarkDialog();
  void confirmDeleteFriend();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void scheduleRefresh();
  void refresh();
  void updateTitle(bool animate);

  AccountInfoController& controller_;
  core::PageAppBar* bar_ = nullptr;
  core::IconButton* menu_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* header_ = nullptr;
  core::LetterAvatar* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* accountRow_ = nullptr;
  QLabel* idRow_ = nullptr;
  class AccountIntroText* intro_ = nullptr;
  QWidget* loadingRow_ = nullptr;
  QPushButton* primary_ = nullptr;
  AccountHistorySection* history_ = nullptr;
  QWidget* hint_ = nullptr;
  bool refreshQueued_ = false;
  bool collapsedShown_ = false;
  bool menuOpen_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::contacts
