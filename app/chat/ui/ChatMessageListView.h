#pragma once

// The message list of the chat page: the history row, one row per message of the controller's
// message view (nothing, a system note or a bubble row) and the status line, painted by the view
// itself. Each row's layout is computed once per content, width, theme and font scale and kept
// until one of them changes, so scrolling only paints. With no message it shows the empty state
// (or the status line alone).

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace yorb::chat {

class ChatController;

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
  void scrollToBottom();
  void scrollToTop();
  bool isShowingEmptyState() const;
  // The message row under a point of the viewport, -1 for none.
  int messageIndexAt(QPoint viewportPoint) const;
  // The top (in content coordinates) and height of the row of the message with this identity
  // key; none when no row has it.
  std::optional<QRect> messageRowExtent(const QString& identityKey) const;

  // Paints the visible rows into `painter` as a frame would (the benchmark's frame).
  void paintFrame(QPainter& painter);

Q_SIGNALS:
  void retryRequested(const QString& clientMsgId, const QString& msgId);
  void menuRequested(int messageIndex, QPoint globalPos);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  struct Row;
  void rebuildRows();
  void relayout();
  void ensureLayout(Row& row);
  void layoutBubble(Row& row, int width);
  void paintRow(QPainter& p, const Row& row, int top);
  void paintBubble(QPainter& p, const Row& row, int top);
  void paintEmpty(QPainter& p);
  void updateScrollRange();
  double fontScale() const;

  ChatController& c_;
  std::vector<std::shared_ptr<Row>> rows_;
  QHash<QString, std::shared_ptr<Row>> cache_; // by message key: layouts that survive rebuilds
  std::vector<int> tops_;
  int contentHeight_ = 0;
  int layoutWidth_ = -1;
  qint64 layoutCount_ = 0;
  QHash<QString, QImage> avatarTiles_; // painted sender tiles by colour, name and pixel ratio
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::chat
