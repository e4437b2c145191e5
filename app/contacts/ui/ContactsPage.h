#pragma once

// The contacts tab: the header with the add-friend button and its pending badge, the user search
// field, and below it either the search results or the entry card and the friends card. It shows
// what ContactsController and FriendService hold and redraws when they change.

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QLabel;

namespace yorb::core {
class IconButton;
class SettingsCard;
} // namespace yorb::core

namespace yorb::contacts {

class ContactsController;
class CountBadge;

class ContactsPage : public QWidget {
  Q_OBJECT
public:
  explicit ContactsPage(ContactsController& controller, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // The refresh action (the button and F5): the same reload as the first show.
  void refresh();

private:
  QWidget* buildHeader();
  QWidget* buildContactsBody();
  QWidget* buildSearchBody();
  void rebuildFriends();
  void rebuildResults();
  void updateBadges();
  void updateSearchState();

  ContactsController& controller_;
  QLineEdit* search_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QStackedWidget* searchStack_ = nullptr;
  QVBoxLayout* resultRows_ = nullptr;
  core::SettingsCard* friendsCard_ = nullptr;
  QWidget* friendsEmpty_ = nullptr;
  QVBoxLayout* friendRows_ = nullptr;
  CountBadge* headerBadge_ = nullptr;
  CountBadge* requestsBadge_ = nullptr;
  core::IconButton* refreshButton_ = nullptr;
  QAction* clearAction_ = nullptr;
  bool refreshing_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::contacts
