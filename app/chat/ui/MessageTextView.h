#pragma once

// One plain message text, painted from its own document: wraps at the width it is given, keeps a
// line height, and, when selectable, lets the mouse select and copy it (with the usual copy and
// select-all menu and keys). It reports its selection status to whoever follows it.

#include "chat/MessageSelectionTracker.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

namespace yorb::chat {

class MessageTextView : public QWidget {
  Q_OBJECT
public:
  explicit MessageTextView(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  // The font, the colour and the line height as a multiple of the font size.
  void setTextStyle(const QFont& font, const QColor& color, qreal lineHeight);
  QColor textColor() const { return color_; }

  void setSelectable(bool selectable);
  bool isSelectable() const { return selectable_; }
  // Inside a message bubble the right click is the bubble's: its action sheet offers the copy of
  // the selection, so the text shows no menu of its own and passes the request on.
  void setContextMenuHandedOn(bool handedOn) { menuHandedOn_ = handedOn; }
  MessageSelectionStatus selectionStatus() const;
  QString selectedText() const;
  // [start, end) in the text; for the menu's select-all and for tests.
  void select(int start, int end);
  void selectAll();
  void clearSelection();
  void copySelection() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  void selectionStatusChanged(yorb::chat::MessageSelectionStatus status);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void rebuildDocument();
  int positionAt(const QPointF& point) const;
  void changed(MessageSelectionStatus before);

  QString text_;
  QFont font_;
  QColor color_{0x2A, 0x22, 0x14};
  qreal lineHeight_ = 1.42;
  mutable QTextDocument doc_;
  QTextCursor cursor_;
  bool hasCaret_ = false;
  bool selectable_ = false;
  bool menuHandedOn_ = false;
  bool dragging_ = false;
};

} // namespace yorb::chat
