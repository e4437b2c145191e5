#pragma once

// One entry of the home conversation list: the avatar with its unread badge, the title row (pin
// and agent-at-work marker, heading, chips, time) and the preview line. It keeps no state of its
// own: the list hands it a new item, or asks it to read its names and markers again when the
// revisions it follows moved.

#include "conversations/ConversationListItem.h"

#include <QFont>
#include <QPointer>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace yorb::core {
class LetterAvatar;
}

namespace yorb::conversations {

class ConversationTileTexts;

// What a tile does on a tap, an avatar tap and a long press (or a right click), and the live
// markers it shows.
struct ConversationTileActions {
  std::function<void(const ConversationItemPtr&)> openTile;
  std::function<void(const ConversationItemPtr&)> openProfile;
  std::function<void(const ConversationItemPtr&, const QPoint& globalPos)> showItemMenu;
  // Unset: the chat service's "agent at work" (ImService::isSessionBusy).
  std::function<bool(const QString& sessionId)> isSessionBusy;
  std::function<bool(const QString& sessionId)> hasDraft;
  // Unset when no call controller is registered: no voice marker.
  std::function<bool(const QString& sessionId)> hasActiveVoiceCall;
};

inline const QColor kMentionColor{0xD4, 0xA1, 0x1E};
inline const QColor kUnreadBadgeColor{0x14, 0x73, 0xE6};
inline const QColor kAgentBusyColor{0x4C, 0xAF, 0x50};
inline const QColor kVoiceCallColor{0x44, 0x8A, 0xFF};

class ConversationTile : public QWidget {
  Q_OBJECT
public:
  static constexpr int kAvatarSize = 50;
  static constexpr int kPadH = 16;
  static constexpr int kPadV = 16;

  ConversationTile(ConversationTileTexts& texts, const ConversationTileActions& actions,
                   QWidget* parent = nullptr);

  void setItem(ConversationItemPtr item);
  const ConversationItemPtr& item() const { return item_; }
  // Reads the names, preview, markers and avatar again.
  void refresh();

  // What the tile shows now (for tests and the accessibility text).
  const QString& heading() const { return heading_; }
  const QString& preview() const { return preview_; }
  const QString& timeLabel() const { return time_; }
  QString badgeText() const;
  bool showsMutedDot() const;
  int titleWeight() const;
  bool showsDraft() const { return draft_; }
  bool showsBusy() const { return busy_; }

  QSize sizeHint() const override;
  int heightForWidth(int) const override { return sizeHint().height(); }
  bool hasHeightForWidth() const override { return true; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent*) override;

private:
  // One line of text as the tile shows it, laid out again only when its text, font or room
  // changes: shaping is the dear part of painting a tile, which is painted far more often than
  // its texts change.
  class Line {
  public:
    // `room` < 0: not elided.
    void set(const QString& text, const QFont& font, qreal room = -1);
    qreal width() const { return width_; }
    // The line's left end at x, centred in the row from `top` of height `rowHeight`.
    void draw(QPainter& p, qreal x, qreal top, qreal rowHeight) const;

  private:
    QString source_;
    QFont font_;
    qreal room_ = -1;
    qreal width_ = 0;
    qreal height_ = 0;
    QStaticText text_;
    bool set_ = false;
  };

  QRect avatarRect() const;
  void placeChildren();
  bool avatarTappable() const;

  ConversationTileTexts& texts_;
  const ConversationTileActions& actions_;
  ConversationItemPtr item_;
  core::LetterAvatar* avatar_;
  QWidget* badge_;
  QString heading_;
  QString preview_;
  QString time_;
  bool draft_ = false;
  bool busy_ = false;
  bool voice_ = false;
  bool pressed_ = false;
  bool longPressed_ = false;
  QPoint pressAt_;
  QTimer* longPress_;
  Line timeLine_;
  Line titleLine_;
  Line previewLine_;
  Line voiceLine_;
  QList<Line> chipLines_;
};

} // namespace yorb::conversations
