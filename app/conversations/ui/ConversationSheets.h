#pragma once

// The bottom sheets of the conversation list: the item menu of a tile, the session menu of a
// picker row, and the session picker of an item with several sessions. Each menu kind is open
// once at a time; a row closes its sheet first and acts only once the sheet has closed.

#include "conversations/ConversationListItem.h"
#include "core/async/Task.h"
#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QProperty>

#include <functional>
#include <vector>

class QIcon;

namespace yorb::core {
class DialogContext;
class LetterAvatar;
} // namespace yorb::core

namespace yorb::conversations {

class ConversationItemActions;

// One row of a conversation sheet: the icon and the label, both in `color` when it is valid.
class ConversationSheetRow : public QAbstractButton {
  Q_OBJECT
public:
  ConversationSheetRow(theme::AppIcon icon, const QString& label, QColor color = {},
                       QWidget* parent = nullptr);
  void setRow(theme::AppIcon icon, const QString& label, QColor color);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  theme::AppIcon icon_;
  QColor color_;
  bool hovered_ = false;
};

// A bottom sheet of the conversation screens: the drag handle, `header` (may be null) and the
// scrolling `content`, at most `maxFraction` of the window high.
QWidget* buildConversationSheet(core::DialogContext& ctx, QWidget* header, QWidget* content,
                                qreal maxFraction);
// An icon of the icon font as a QIcon (for line edit actions), drawn at twice the pixel density.
QIcon conversationGlyphIcon(theme::AppIcon icon, qreal size, const QColor& color);

inline const QColor kUnfavoriteColor{0xE6, 0x39, 0x46};
inline const QColor kDeleteColor{0xD6, 0x49, 0x49};

// The tile's long-press menu; returns at once. A second call while one is open does nothing.
void showItemMenu(const QWidget* context, ConversationItemActions& actions,
                  ConversationItemPtr item);
// The picker row's long-press menu: pin, mute and favorite of that one session.
void showSessionMenu(const QWidget* context, ConversationItemActions& actions,
                     im::SessionModel session);
// The sessions of `item` to choose from, in the given order; returns at once.
void showSessionPicker(const QWidget* context, ConversationItemActions& actions,
                       ConversationItemPtr item, QList<im::SessionModel> sessions);

// One session of the picker: it follows the live row of its id while the chat service lists it.
class SessionPickerTile : public QWidget {
  Q_OBJECT
public:
  SessionPickerTile(ConversationItemActions& actions, im::SessionModel session,
                    QWidget* parent = nullptr);

  const im::SessionModel& session() const { return session_; }
  QString title() const { return title_; }
  QString preview() const { return preview_; }
  QString timeLabel() const { return time_; }
  // Where the unread badge is drawn: at the end of the title line; empty without a badge.
  QRectF unreadBadgeRect() const;
  void refresh();
  QSize sizeHint() const override;

Q_SIGNALS:
  void tapped(const yorb::im::SessionModel& session);
  void longPressed(const yorb::im::SessionModel& session);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  ConversationItemActions& actions_;
  im::SessionModel handed_;
  im::SessionModel session_;
  QString title_;
  QString preview_;
  QString time_;
  bool busy_ = false;
  bool voice_ = false;
  bool longPressed_ = false;
  QTimer* longPress_;
  std::vector<QPropertyNotifier> busyNotifiers_;
};

// The picker's title line of a session: its own title, the chat service's display title, its
// last message, else the untitled text; none of them may be the session id.
QString sessionPickerTitle(ConversationItemActions& actions, const im::SessionModel& session);

} // namespace yorb::conversations
