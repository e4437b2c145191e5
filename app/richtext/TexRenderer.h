#pragma once

#include "richtext/ChatMarkdownTextStyle.h"
#include "richtext/TexBox.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

#include <list>
#include <memory>

class QPainter;

namespace yorb::richtext {

// Display formulas stand on their own lines with large operators and limits above and below;
// text formulas sit in a line of text.
enum class TexMathStyle { display, text };

// A laid-out formula: a box with its baseline that paints itself in one colour.
class TexFormula {
public:
  TexFormula(TexBox box, QColor color, QFont textFont = QFont())
      : box_(std::move(box)), color_(color), textFont_(std::move(textFont)) {}

  qreal width() const { return box_.width; }
  qreal ascent() const { return box_.height; } // above the baseline
  qreal descent() const { return box_.depth; } // below the baseline
  QSizeF size() const { return {box_.width, box_.height + box_.depth}; }
  QColor color() const { return color_; }
  const TexBox& box() const { return box_; }

  // Paints the formula with the top-left corner of its box at `topLeft`.
  void paint(QPainter& painter, QPointF topLeft) const;

private:
  TexBox box_;
  QColor color_;
  QFont textFont_; // for the characters no formula font has
};

// A formula, or why it could not be laid out.
struct TexLayout {
  std::shared_ptr<const TexFormula> formula;
  QString error;
  explicit operator bool() const { return bool(formula); }
};

// The formula renderer every formula of the application goes through. Laid-out formulas (and
// failures) are kept by source, style, size and colour, so rebuilding a message's view lays out
// nothing again.
class TexRenderer {
public:
  static TexRenderer& shared();

  // `textStyle` gives the size (one em, 16 when unset) and the colour (black when unset).
  TexLayout layout(const QString& tex, TexMathStyle style, const ChatMarkdownTextStyle& textStyle);

  // How many formulas were actually typeset, for tests and benchmarks.
  qint64 typesetCount() const { return typesetCount_; }
  void clearCache();

  static constexpr int kCacheCapacity = 1024;

private:
  struct Key {
    QString tex;
    TexMathStyle style;
    qint64 size; // 1/64 px
    QRgb color;
    friend bool operator==(const Key&, const Key&) = default;
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.tex, int(key.style), key.size, key.color);
  }
  using Order = std::list<Key>;

  QHash<Key, std::pair<TexLayout, Order::iterator>> cache_;
  Order order_; // most recent first
  qint64 typesetCount_ = 0;
};

} // namespace yorb::richtext
