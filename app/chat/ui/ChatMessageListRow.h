#pragma once

// One row of the chat's message list and the live widgets of a bubble row, shared by the list's
// painting and its body placement.

#include "chat/ChatPageRules.h"
#include "chat/ui/ChatMessageListView.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QFont;
class QPainter;

namespace yorb::core {
class Mirror;
} // namespace yorb::core

namespace yorb::theme {
class Theme;
}

namespace yorb::chat {

class ChatSenderAvatar;

inline constexpr int kListPadSide = 4;
inline constexpr int kListAvatarInset = 48;
inline constexpr int kListAvatarSize = 32;

// Drawing shared by the list's rows and its empty state.
namespace messagelist {
QColor faded(QColor color, qreal opacity);
QFont loadingPillFont(const theme::Theme& t, double scale);
// The pill of a history load: a spinner and the text, or the text alone once nothing loads.
// `pill` is placed from the leading edge; `m` turns it into the row's own coordinates.
void paintHistoryPill(QPainter& p, const theme::Theme& t, const core::Mirror& m, const QRectF& pill,
                      const QString& text, bool loading, double scale);
} // namespace messagelist

struct ChatMessageListView::Row {
  enum class Kind { history, hidden, note, bubble, status };
  Kind kind = Kind::hidden;
  int index = -1; // the message's index in the view
  QString key;
  QString signature; // what the layout was made from, besides the width
  int width = -1;
  int height = 0;

  // A bubble row.
  bool self = false;
  bool showHeader = false;
  bool showAvatar = false;
  bool sideInset = false;
  bool canForward = false;
  bool offersMenu = false;
  qint64 senderType = 0;
  QString name;
  QString time;
  QColor avatarColor; // of the sender's name and letter avatar
  QString avatarColorKey;
  QString avatarName;
  QString avatarUrl;
  qreal headerHeight = 0; // the body starts below it
  int bodyHeight = 0;     // measured once the body was live at this width, else estimated
  int bodyWidth = -1;     // the width the body was measured at
  QRectF frame;           // the body with its margins, relative to the row's top
  std::optional<BubbleStatusLine> status;
  QString statusText;
  QString retryText;
  qreal statusWidth = 0;
  qreal retryWidth = 0;
  qreal statusHeight = 0;
  QRectF statusRect;
  QRectF retryRect;
  // The header's name as drawn and its measures, kept between frames for the fonts and width
  // they were made for: measuring and eliding text every frame is most of a header's paint.
  struct HeaderText {
    QFont nameFont;
    QFont timeFont;
    int width = -1;
    QString sourceName;
    QString sourceTime;
    QString name;
    qreal nameWidth = 0;  // the room given to the name
    qreal shownWidth = 0; // of the elided name
    qreal timeWidth = 0;
  };
  mutable HeaderText headerText;
  QString clientMsgId;
  QString msgId;
  QString visibleToText; // not empty for a restricted group message
  bool audit = false;    // an own message sent with turn audit

  // A note or the history and status pills.
  QString pillText;
  QRectF pill;

  // The body's margins around its box; a row under a header sits closer to it.
  QMargins bodyMargins() const { return QMargins(4, showHeader ? 1 : 4, 4, 4); }
  // The bubble's box, relative to the row's top.
  QRectF box() const { return frame.marginsRemoved(QMarginsF(bodyMargins())); }
  int column() const { return width - (sideInset ? kListAvatarInset : 0); }
  qreal columnLeft() const { return sideInset && !self ? kListAvatarInset : 0; }
};

// The live widgets of one bubble row.
struct ChatMessageListView::BodySlot {
  QPointer<MessageBubbleBody> body;
  QPointer<ChatSenderAvatar> avatar;
  QPointer<QWidget> visibleToBadge;
  QPointer<QWidget> auditBadge;
  QString signature;
  qint64 lastUse = 0;
};

} // namespace yorb::chat
