#pragma once

// A JSON value drawn as indented lines, one per bracket, member and element, every text
// selectable. A `content` text (it can be a whole recorded prompt) is an AuditContentLine: over
// 8 lines, or with a line wider than the view, it collapses to 8 lines until expanded, and an
// overwide one expanded scrolls sideways instead of wrapping.

#include "agentrun/AuditViewRules.h"

#include <QFont>
#include <QHash>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace yorb::agentrun {

class AuditTextButton;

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
  QLabel* valueLabel() const { return value_; }
  QScrollArea* horizontalScroller() const { return scroller_; }
  AuditTextButton* toggleButton() const { return toggle_; }
  void toggle();
  // Lays the text out at `width` and decides whether it collapses; nothing is kept of the layout.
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
  QLabel* value_;
  QScrollArea* scroller_ = nullptr;
  QLabel* scrolledValue_ = nullptr;
  AuditTextButton* toggle_;
  QVBoxLayout* column_;
};

class AuditJsonView : public QWidget {
  Q_OBJECT
public:
  AuditJsonView(const QFont& font, const QColor& color, QWidget* parent = nullptr);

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
