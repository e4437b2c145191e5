#pragma once

#include "diagrams/paint/DiagramTextStyle.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class QPainter;
class QTextLayout;

namespace yorb::diagrams {

enum class DiagramTextAlign { start, end, left, right, center };

struct DiagramTextOptions {
  double maxWidth = std::numeric_limits<double>::infinity(); // wrap width
  int maxLines = 0;                                          // 0: no limit
  QString ellipsis;                                          // ends a cut last line
  DiagramTextAlign align = DiagramTextAlign::start;
  Qt::LayoutDirection direction = Qt::LeftToRight;
};

struct DiagramTextLayoutData;

// One laid-out text, immutable and cheap to copy. Diagram text is always measured at text scale
// 1.0: the system text scale never applies.
class DiagramTextLayout {
public:
  DiagramTextLayout();

  // The paragraph width: the natural width, or the wrap width when the text wraps.
  double width() const;
  // The width of the widest hard line laid out on one line (of the text as shown).
  double naturalWidth() const;
  double widestLine() const;
  double height() const;
  QSizeF size() const { return {width(), height()}; }
  int lineCount() const;
  // True when lines were dropped to honour the line limit.
  bool truncated() const;
  // True when the same text and options with `maxWidth` as the wrap width lay out exactly as
  // this one: it did not wrap or cut, and its lines fit that width as well.
  bool laysOutAlikeAt(double maxWidth) const;
  // The text as painted: the original, or its cut form ending in the ellipsis.
  QString shownText() const;
  // The shown text of one line (for tests and accessibility).
  QString lineText(int line) const;

  // Paints with the top-left corner at `topLeft`, each line aligned inside `boxWidth` (the
  // layout's own width when negative).
  void paint(QPainter* painter, QPointF topLeft, quint32 color, double boxWidth = -1) const;

private:
  friend class DiagramText;
  explicit DiagramTextLayout(std::shared_ptr<const DiagramTextLayoutData> d);
  std::shared_ptr<const DiagramTextLayoutData> d_;
};

// The measuring and painting of all diagram text, with one process-wide cache of resolved fonts
// and laid-out texts (a diagram is measured again on every layout of the same model).
class DiagramText {
public:
  static DiagramTextLayout layout(const QString& text, const DiagramTextStyle& style,
                                  const DiagramTextOptions& options = {});

  // A box sized around its label, the label then laid out in the box: the text at
  // `options.maxWidth`, then at the wrap width `refit` picks from that layout's size, shaped once
  // for both. Each answers as `layout` would at its width.
  struct Refitted {
    QSizeF first;             // the size at options.maxWidth
    DiagramTextLayout layout; // the layout at the refitted width
  };
  static Refitted layoutRefitted(const QString& text, const DiagramTextStyle& style,
                                 const DiagramTextOptions& options,
                                 const std::function<double(QSizeF)>& refit);
  static void clearCache();
};

} // namespace yorb::diagrams
