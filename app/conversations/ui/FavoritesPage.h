#pragma once

// The favorite sessions page ("/favorites"): the bar with its refresh action, the search field,
// and the list of favorites (or the progress indicator, or the empty text). A tap opens the chat;
// a long press offers to remove the favorite.

#include "conversations/UserSessionFavoriteService.h"

#include <QProperty>
#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace yorb::im {
class ImService;
}

namespace yorb::conversations {

class SessionFavoritesController;

class FavoritesPage : public QWidget {
  Q_OBJECT
public:
  // Opens a chat; unset: the chat page.
  using OpenChat = std::function<void(QString sessionId, QString title, QString type)>;

  // `im` may be null (no live sessions to show avatars of).
  FavoritesPage(SessionFavoritesController& controller, im::ImService* im, OpenChat openChat = {},
                QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // 0 loading, 1 the list, 2 the empty text.
  int shownState() const;
  QWidget* listContent() const { return content_; }

private:
  void rebuild();

  SessionFavoritesController& controller_;
  im::ImService* im_;
  OpenChat openChat_;
  QLineEdit* search_;
  QStackedWidget* body_;
  QWidget* content_;
  QVBoxLayout* rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::conversations
