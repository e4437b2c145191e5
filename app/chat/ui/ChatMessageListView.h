#pragma once

// The message list of the chat page: the history row, one row per message of the controller's
// message view (nothing, a system note or a bubble row) and the status line. The view paints the
// pills, sender headers, status lines and selection marks itself; the content of a bubble is a
// rich message body (Markdown, cards, attachments) with its avatar, kept as live widgets only for
// the rows near the visible area. Each row's layout is computed once per content, width, theme
// and font scale (a body is measured once when it first comes into view) and kept until one of
// them changes, so scrolling only moves and paints. With no message it shows the empty state (or
// the status line alone).

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace yorb::chat {

class ChatController;
class MessageBubbleBody;
class QuickBindDirectoryPanel;

class ChatMessageListView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit ChatMessageListView(ChatController& controller, QWidget* parent = nullptr);
  ~ChatMessageListView() override;

  // Rows of the list: the history row, the messages, the status line.
  int rowCount() const { return int(rows_.size()); }
  // The content height at the current width.
  int contentHeight() const { return contentHeight_; }
  // How many row layouts were computed (tests and the benchmark read it).
  qint64 layoutCount() const { return layoutCount_; }
  // How many message bodies were measured at a width, and how many live now.
  qint64 bodyLayoutCount() const { return bodyLayoutCount_; }
  int liveBodyCount() const;
  // The live body of a message row, none while the row is far from the visible area.
  MessageBubbleBody* bodyAt(int messageIndex) const;
  // The check mark of a message in selection mode, in the viewport's coordinates; empty when it
  // shows none.
  QRectF selectionMarkRect(int messageIndex) const;
  void scrollToBottom();
  void scrollToTop();
  bool isShowingEmptyState() const;
  // No message yet while the session's first window is still on its way.
  bool isShowingFirstLoad() const;
  // The quick-bind card of the empty view (a private chat with a coding agent); none otherwise.
  QuickBindDirectoryPanel* quickBindPanel() const { return quickBind_; }
  // The status line under the message's bubble as shown, empty for none.
  QString statusTextAt(int messageIndex) const;
  // The sender name over the message's bubble as shown, empty when none is shown.
  QString senderNameAt(int messageIndex) const;
  // The message row under a point of the viewport, -1 for none.
  int messageIndexAt(QPoint viewportPoint) const;
  // The top (in content coordinates) and height of the row of the message with this identity
  // key; none when no row has it.
  std::optional<QRect> messageRowExtent(const QString& identityKey) const;

  // Paints the visible rows into `painter` as a frame would (the benchmark's frame); only the rows
  // that reach into `area` (viewport coordinates) when it is given.
  void paintFrame(QPainter& painter, const QRect& area = {});
  // The colour the list stands on, painted by the list itself: an opaque list lets nothing
  // behind it repaint and scrolls by moving what it shows, painting only the uncovered strip.
  // None (a picture behind the list) keeps it transparent.
  void setBackdrop(std::optional<QColor> color);

Q_SIGNALS:
  void retryRequested(const QString& clientMsgId, const QString& msgId);
  void menuRequested(int messageIndex, QPoint globalPos);
  // A tap on the avatar or the name of another user's or an agent's message.
  void senderTapped(int messageIndex);
  // A long press or a right click on the avatar or the name of a user's or an agent's message.
  void senderMentioned(int messageIndex);
  // A tap on the audit badge of an own message sent with turn audit.
  void auditTapped(int messageIndex);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  struct Row;
  // A viewport x as a distance from the leading edge, where rows are laid out.
  qreal leadingX(qreal x) const;
  void rebuildRows();
  void relayout();
  void ensureLayout(Row& row);
  void layoutBubble(Row& row, int width);
  void paintRow(QPainter& p, const Row& row, int top);
  void paintBubble(QPainter& p, const Row& row, int top);
  void paintEmpty(QPainter& p);
  // The empty view's icon and texts, and the quick-bind card 20 below them when it is shown.
  void updateQuickBind();
  void placeQuickBind();
  qreal emptyTextsHeight() const;
  qreal emptyTop() const;
  void paintSelectionMarks(QPainter& p);
  QRectF selectionMarkAt(std::size_t rowIndex) const;
  // Bodies (ChatMessageListBodies.cpp): the live widgets of the rows near the visible area,
  // created, measured once per content and width, moved and evicted as the list scrolls.
  struct BodySlot;
  void placeBodies();
  bool realizeBody(Row& row, BodySlot& slot);
  void finishBubbleHeight(Row& row);
  void placeBadges(const Row& row, BodySlot& slot, const QRect& box);
  QMargins badgeRoom(const Row& row) const;
  int badgeBoxWidth(const Row& row) const;
  void recomputeTops();
  // The rows reaching into the viewport, where they stand on it.
  struct ShownRow {
    std::size_t row;
    int top;
    int height;
    bool operator==(const ShownRow&) const = default;
  };
  std::vector<ShownRow> shownRows() const;
  void evictBodies();
  void applySelectionMode();
  // In selection mode each forwardable row follows its own selected flag and repaints alone.
  void subscribeSelectionFlags();
  void repaintMessageRow(const QString& key);
  void updateScrollRange();
  // Senders (ChatMessageListSenders.cpp): the avatar and the name line of a bubble row as one
  // gesture target: a tap opens the profile, a long press or a right click mentions.
  QRectF senderLineRect(const Row& row) const;
  const Row* senderLineAt(QPoint viewportPoint) const;
  void holdSender(const QString& key);
  // The tap that ends a hold on a sender; false when the hold had turned into a long press.
  bool releaseSender(const QString& key);
  void tapSender(const QString& key);
  void mentionSender(const QString& key);
  bool senderAvatarEvent(const QString& key, QEvent* event);
  double fontScale() const;

  ChatController& c_;
  std::vector<std::shared_ptr<Row>> rows_;
  QHash<QString, std::shared_ptr<Row>> cache_; // by message key: layouts that survive rebuilds
  std::vector<int> tops_;
  int contentHeight_ = 0;
  int layoutWidth_ = -1;
  qint64 layoutCount_ = 0;
  bool pinnedToBottom_ = true;
  qint64 bodyLayoutCount_ = 0;
  qint64 placeTick_ = 0;
  bool placing_ = false;
  bool recheckQueued_ = false;
  bool remeasuring_ = false;
  std::optional<QColor> backdrop_;
  QHash<QString, std::shared_ptr<BodySlot>> bodies_; // by message key
  QWidget* marks_ = nullptr;                         // the selection marks above the bodies
  QuickBindDirectoryPanel* quickBind_ = nullptr;     // a child of the viewport
  QString quickBindAgent_;
  std::vector<QPropertyNotifier> notifiers_;
  std::vector<QPropertyNotifier> selectionNotifiers_;
  QTimer* senderHold_ = nullptr;
  QString heldSender_; // the row key of the sender being pressed, empty when none
  bool senderLongPressed_ = false;
};

} // namespace yorb::chat
