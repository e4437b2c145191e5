#pragma once

// One mouse selection across every text flow of a piece of rich content (paragraphs, list
// items, quotes, table text, code), in reading order. Widgets that paint flows list them through
// SelectableFlowSource; everything else they hold (diagrams, pictures, cards) is skipped, and a
// formula is copied as its source.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

class QMouseEvent;

namespace yorb::richtext {

class ChatMarkdownTextFlow;

// One flow of text a selection can run through, and the widget that paints it.
struct SelectableFlow {
  ChatMarkdownTextFlow* flow = nullptr;
  QPointer<QWidget> owner;
  QPointF origin; // the flow's top left in the owner's coordinates
  QRectF visible; // where the flow shows, in the owner's coordinates (empty: all of it)
  bool continuesPrevious = false; // one text cut in pieces: no line break before it in a copy
};

class SelectableFlowSource {
public:
  virtual ~SelectableFlowSource() = default;
  // Appends the flows this widget paints and those of the widgets it holds, in reading order.
  virtual void appendSelectableFlows(QList<SelectableFlow>& out) const = 0;
};

// The flows of a widget: its own when it is a source, else those of its children in order.
void appendSelectableFlowsOf(QWidget* widget, QList<SelectableFlow>& out);

enum class TextSelectionStatus { none, collapsed, uncollapsed };

// The selection over one root widget. A press on text starts it (and is not passed on, so the
// message's own press handling does not run), a drag extends it, a double click takes a word;
// Ctrl+C copies it as plain text with a line break between blocks, Ctrl+A takes everything, and
// the context menu over a selection offers copy and select all. A press anywhere else clears it.
class ChatTextSelectionArea : public QObject {
  Q_OBJECT
public:
  explicit ChatTextSelectionArea(QWidget* root, bool enabled = true);
  ~ChatTextSelectionArea() override;

  QWidget* root() const { return root_; }
  void setEnabled(bool enabled);
  // Inside a message bubble the right click is the bubble's (its menu offers the copy of the
  // selection): the area shows no menu of its own and lets the request pass on.
  void setContextMenuHandedOn(bool handedOn) { menuHandedOn_ = handedOn; }
  bool isEnabled() const { return enabled_; }
  TextSelectionStatus status() const;
  QString selectedText() const;
  void selectAll();
  void clearSelection();
  void copySelection() const;
  // The flows as the last press found them.
  const QList<SelectableFlow>& flows() const { return flows_; }

Q_SIGNALS:
  void statusChanged(yorb::richtext::TextSelectionStatus status);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Point {
    int flow = -1;
    int position = 0;
  };
  void watch(QWidget* widget);
  void collectFlows();
  QRectF flowRect(const SelectableFlow& f) const;
  // The flow under a point of the root, when one is there.
  Point hitAt(QPointF point) const;
  // The nearest place in reading order for a point the drag passes, inside a flow or not.
  Point nearestAt(QPointF point) const;
  bool overLink(QWidget* widget, QPointF local) const;
  bool press(QWidget* widget, QMouseEvent* event);
  bool doubleClick(QWidget* widget, QMouseEvent* event);
  void apply();
  void setSelection(Point anchor, Point focus, bool caret);
  bool hasSelection() const;
  void showMenu(QPoint globalPos);

  QWidget* root_;
  bool enabled_;
  bool menuHandedOn_ = false;
  QList<SelectableFlow> flows_;
  Point anchor_;
  Point focus_;
  bool caret_ = false;
  bool dragging_ = false;
  class OutsidePress;
  OutsidePress* outside_ = nullptr;
  TextSelectionStatus last_ = TextSelectionStatus::none;
};

} // namespace yorb::richtext
