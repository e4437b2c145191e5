#pragma once

// The agent queue sheet of a chat: a bottom sheet listing the session's agent queue, newest place
// on top and the running event last, with hold or resume, edit (in the chat's composer, closing
// the sheet), delete and clear all. A row held down for 500 ms is dragged with the mouse: dropped
// into the gap between two rows it reorders the queue, dropped onto the middle half of another row
// it merges into that one after a confirmation. The sheet keeps no queue of its own: it follows
// the chat service's queue store and acts through its queue operations.

#include "core/async/Task.h"
#include "records/agentrun/AgentQueueEvent.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

namespace yorb::core {
class ElidedLabel;
class TimerSource;
} // namespace yorb::core

namespace yorb::im {
class ImService;
} // namespace yorb::im

namespace yorb::agentrun {

class AgentQueueSheet;

// Starts editing a queued event in the chat's composer: true when the edit runs.
using QueueEditStarter = std::function<core::Task<bool>(AgentQueueEvent)>;

// A 34 x 34 icon button of a row: the glyph centred, its label as tooltip, the disabled colour
// while disabled.
class QueueIconButton : public QAbstractButton {
  Q_OBJECT
public:
  QueueIconButton(QString glyph, const QString& label, qreal iconSize, QWidget* parent = nullptr);
  void setGlyph(const QString& glyph, const QString& label);
  void setAccent(const QColor& color);
  QString glyph() const { return glyph_; }
  QSize sizeHint() const override { return {34, 34}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  QString glyph_;
  qreal iconSize_;
  QColor accent_;
  bool hovered_ = false;
};

// The 14 px strip between two rows where a dragged row can be dropped.
class QueueSortGap : public QWidget {
  Q_OBJECT
public:
  QueueSortGap(int index, QWidget* parent = nullptr);
  int index() const { return index_; }
  void setLit(bool lit);
  bool isLit() const { return lit_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int index_;
  bool lit_ = false;
  qreal level_ = 0; // 0 idle .. 1 lit, animated
  QVariantAnimation* animation_;
};

// One event of the queue.
class QueueRow : public QWidget {
  Q_OBJECT
public:
  QueueRow(AgentQueueSheet& sheet, const AgentQueueEvent& event, QWidget* parent = nullptr);
  void setEvent(const AgentQueueEvent& event);
  const AgentQueueEvent& event() const { return event_; }
  QString firstLine() const;
  QString secondLine() const;
  QueueIconButton* holdButton() const { return hold_; }
  QueueIconButton* editButton() const { return edit_; }
  QueueIconButton* deleteButton() const { return delete_; }
  void setMergeTarget(bool target);
  bool isMergeTarget() const { return mergeTarget_; }
  void setPickedUp(bool picked);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  AgentQueueSheet& sheet_;
  AgentQueueEvent event_;
  core::ElidedLabel* first_;
  core::ElidedLabel* second_;
  QueueIconButton* hold_;
  QueueIconButton* edit_;
  QueueIconButton* delete_;
  bool mergeTarget_ = false;
  qreal mergeLevel_ = 0;
  QVariantAnimation* mergeAnimation_;
  bool pressed_ = false;
  bool dragging_ = false;
  quint64 pressSerial_ = 0;
};

// The card that follows the pointer during a drag.
class QueueDragFeedback : public QWidget {
  Q_OBJECT
public:
  QueueDragFeedback(const QString& first, const QString& second, QWidget* parent = nullptr);
  // Places the card for a pointer at `pos` of its parent: held at its middle, 28 below its top.
  void follow(QPoint pos);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString first_;
  QString second_;
};

class AgentQueueSheet : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLongPressMs = 500;

  // `timers` drives the long press (the system's when null).
  AgentQueueSheet(QueueEditStarter startEdit, im::ImService& service, QString sessionId,
                  core::TimerSource* timers = nullptr, QWidget* parent = nullptr);
  ~AgentQueueSheet() override;

  // Closes the sheet (after an edit started from it).
  void setCloser(std::function<void()> close) { close_ = std::move(close); }

  // The session's queue in the sheet's order.
  QList<AgentQueueEvent> currentEvents() const;
  QList<QueueRow*> rows() const { return rowOrder_; }
  QueueRow* rowFor(const QString& eventId) const { return rows_.value(eventId); }
  QList<QueueSortGap*> gaps() const { return gaps_; }
  QLabel* titleLabel() const { return title_; }
  QPushButton* clearButton() const { return clear_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* hintLabel() const { return hint_; }
  QueueDragFeedback* dragFeedback() const { return feedback_; }

  int hoverGapIndex() const { return hoverGap_; }
  QString mergeTargetEventId() const { return mergeTarget_; }
  QString draggedEventId() const { return dragged_; }

  // The row actions.
  void toggleHold(const AgentQueueEvent& event);
  core::Task<void> startEdit(AgentQueueEvent event);
  void cancelEvent(const AgentQueueEvent& event);

  // A drag of the row's event (global pointer positions).
  core::TimerSource& timers() const { return *timers_; }
  void beginDrag(const QString& eventId, QPointF global);
  void dragMove(QPointF global);
  void endDrag(QPointF global);

Q_SIGNALS:
  // The queue shown changed (rows added, removed or reordered, or their texts).
  void rowsChanged();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  QueueSortGap* gapAt(int index);
  QList<std::optional<QRectF>> rowBoxes(const QList<AgentQueueEvent>& events) const;
  void setHoverGap(int gap);
  void setMergeTarget(const QString& eventId);
  void reorderByDrop(const AgentQueueEvent& dragged, QPointF position);
  void dropFeedback();

  QueueEditStarter startEdit_;
  QPointer<im::ImService> service_;
  QString sessionId_;
  core::TimerSource* timers_;
  std::function<void()> close_;

  QLabel* title_;
  QPushButton* clear_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  QLabel* empty_;
  QWidget* emptyBox_;
  QLabel* hint_;
  QWidget* hintBox_;
  QHash<QString, QueueRow*> rows_; // one per event id while the sheet is open
  QList<QueueRow*> rowOrder_;
  QList<QueueSortGap*> gaps_;
  QList<AgentQueueEvent> shown_;

  int hoverGap_ = -1;
  QString mergeTarget_;
  std::optional<QPointF> lastDragPosition_;
  QString dragged_;
  QPointer<QueueDragFeedback> feedback_;
  QPropertyNotifier queueNotifier_;
};

// Asks whether to merge `dragged` into `target`; when confirmed, the target gets "dragged\ntarget"
// as its content, is held again when it was held, and `dragged` is cancelled. A refused or
// unanswered edit shows `chat_queue_merge_failed` and cancels nothing. It goes on when the sheet
// has closed meanwhile.
core::Task<void> mergeQueueEvents(const QWidget* context, im::ImService& service, QString sessionId,
                                  AgentQueueEvent dragged, AgentQueueEvent target);

// Opens the sheet over `context`'s window: a bottom sheet at most 480 wide, rounded 16 at the top,
// as high as its content and at most 0.75 of the window. Returns the sheet, or null when the
// window has no overlay.
AgentQueueSheet* showAgentQueueSheet(const QWidget* context, QueueEditStarter startEdit,
                                     im::ImService& service, const QString& sessionId,
                                     core::TimerSource* timers = nullptr);

} // namespace yorb::agentrun
