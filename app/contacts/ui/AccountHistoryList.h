#pragma once

// The lower half of the account page: the user's sessions with the peer, their count and a search
// field, then one card of tiles (or the empty state). A tap opens the session's chat and marks the
// tile; a long press (or a right click) offers pin, mute and favourite.

#include "records/SessionModel.h"

#include <QWidget>

class QLineEdit;
class QLabel;
class QVBoxLayout;

namespace yorb::contacts {

class AccountInfoController;

// "99+" above 99, else the count.
QString historyBadgeText(qint64 unread);

class AccountHistoryTile : public QWidget {
  Q_OBJECT
public:
  // `position`: rounded corners of the card's first (top), last (bottom) or only tile.
  enum class Corners { none, top, bottom, all };
  AccountHistoryTile(AccountInfoController& controller, im::SessionModel session, Corners corners,
                     QWidget* parent = nullptr);

  const im::SessionModel& session() const { return session_; }
  QString threadTitle() const { return threadTitle_; }
  QString preview() const { return preview_; }
  QString timeLabel() const { return timeLabel_; }
  QString badgeText() const;
  bool showsMutedMark() const { return session_.isMuted; }
  bool isMarked() const;

  // The pin, mute and favourite sheet, labelled from the state as the tile had it.
  void showSessionActions();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  AccountInfoController& controller_;
  im::SessionModel session_;
  Corners corners_;
  QString threadTitle_;
  QString preview_;
  QString timeLabel_;
  bool busy_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
  class QTimer* longPress_ = nullptr;
};

// The count, the search field and the list; rebuilt in place when the controller changes.
class AccountHistorySection : public QWidget {
  Q_OBJECT
public:
  explicit AccountHistorySection(AccountInfoController& controller, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // Shows the controller's current selection.
  void refresh();

private:
  AccountInfoController& controller_;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  class QAction* clear_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QString shownKey_;
};

} // namespace yorb::contacts
