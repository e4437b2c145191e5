#pragma once

// The friend requests page ("/friend-requests"): every request addressed to the user with its
// accept and reject buttons while pending, or the chip of its outcome. The list stays shown
// during a reload; the refresh button and F5 reload it.

#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::contacts {

class FriendRequestsController;

class FriendRequestsPage : public QWidget {
  Q_OBJECT
public:
  explicit FriendRequestsPage(FriendRequestsController& controller, QWidget* parent = nullptr);

  void refresh();

private:
  void rebuild();
  void updateState();

  FriendRequestsController& controller_;
  QStackedWidget* stack_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  core::IconButton* refreshButton_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::contacts
