#pragma once

// A JSON value drawn as indented lines, one per bracket, member and element, every text
// selectable. A `content` text (it can be a whole recorded prompt) is an AuditContentLine: over
// 8 lines, or with a line wider than the view, it collapses to 8 lines until expanded, and an
// overwide one expanded scrolls sideways instead of wrapping.

#include "agentrun/AuditViewRules.h"

#include <QFont>
#include <QHash>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QTextLayout;
class QVBoxLayout;

namespace yorb::agentrun {

class AuditTextButton;

// The text of a content line: a recorded prompt can hold hundreds of thousands of characters, so
// the text is laid out once per width and font, and a paint draws only the lines and, on one
// unwrapped line, only the characters in view. Selectable by mouse, copied with the copy key or
// the context menu.
class AuditContentText : public QWidget {
  Q_OBJECT
public:
  explicit AuditContentText(QWidget* parent = nullptr);

  // A '\n' in `text` breaks the line.
  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setWordWrap(bool wrap);
  bool wordWrap() const { return wrap_; }
  QString selectedText() const;
  bool hasSelectedText() const { return anchor_ != cursor_; }

  struct Wrapped {
    int lines = 0;
    bool overwide = false;
    int height = 0;
  };
  // The text wrapped at `width`: its line count, whether a line is wider than `width` and its
  // height. Kept per width until the text or the font changes.
  Wrapped wrappedAt(int width) const;

  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

private:
  // The layout shown: wrapped at `width`, or one unwrapped line when `width` is negative.
  const QTextLayout& layoutFor(int width) const;
  void invalidate();
  int shownWidth() const { return wrap_ ? qMax(1, width()) : -1; }
  int cursorAt(QPoint point) const;
  void copySelection() const;
  void selectAll();

  QString text_;
  QString laidText_;
  bool wrap_ = true;
  mutable std::shared_ptr<const QTextLayout> layout_;
  mutable int laidWidth_ = 0;
  mutable int lastWrappedWidth_ = 0;
  mutable QHash<int, Wrapped> wrapped_;
  int anchor_ = 0;
  int cursor_ = 0;
};

class AuditContentLine : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCollapsedLines = 8;

  AuditContentLine(AuditJsonLine line, const QFont& font, const QColor& color, bool expanded,
                   QWidget* parent = nullptr);

  bool isExpanded() const { return expanded_; }
  bool isCollapsible() const { return collapsible_; }
  bool isOverwide() const { return overwide_; }
  const QString& path() const { return line_.path; }
  AuditContentText* valueLabel() const { return value_; }
  QScrollArea* horizontalScroller() const { return scroller_; }
  AuditTextButton* toggleButton() const { return toggle_; }
  void toggle();
  // Measures the text at `width` and decides whether it collapses.
  void measure(int width);

Q_SIGNALS:
  void expandedChanged(const QString& path, bool expanded);

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void show(int width);

  AuditJsonLine line_;
  QString text_;
  QFont font_;
  bool expanded_;
  bool collapsible_ = false;
  bool overwide_ = false;
  int measuredWidth_ = -1;
  QString collapsedText_;
  AuditContentText* value_;
  QScrollArea* scroller_ = nullptr;
  AuditTextButton* toggle_;
  QVBoxLayout* column_;
};

class AuditJsonView : public QWidget {
  Q_OBJECT
public:
  AuditJsonView(const QFont& font, const QColor& color, QWidget* parent = nullptr);
  // The last view gone, the kept layouts and measurements of long texts go with it.
  ~AuditJsonView() override;

  void setValue(const AuditOrderedJson& value);
  // A new font or colour (the theme changed): the lines are built again.
  void setStyle(const QFont& font, const QColor& color);
  const QList<AuditContentLine*>& contentLines() const { return contentLines_; }
  AuditContentLine* contentLine(const QString& path) const;
  // The lines shown, plain runs and content lines in order (a collapsed line as its full text).
  QStringList lineTexts() const { return lineTexts_; }

private:
  QFont font_;
  QColor color_;
  QVBoxLayout* column_;
  QList<AuditContentLine*> contentLines_;
  QStringList lineTexts_;
  QHash<QString, bool> expanded_;
  AuditOrderedJson value_;
};

} // namespace yorb::agentrun
