#pragma once

#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ChatMarkdownTextStyle.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextDocument;

namespace yorb::richtext {

// One rich text laid out in one flow: runs of styled text with embedded elements (images,
// formulas, cards) standing in the lines like characters of their size. The document is built
// once from the spans; a width lays it out again and only then, so a message re-measured at the
// width it already has costs nothing.
class ChatMarkdownTextFlow {
public:
  // `paragraph` gives the default font and the line height (a multiple of its size: each line's
  // box, the text centred in it; the least height of a line when the flow holds embedded
  // elements, so a tall one still gets its room). Spans
  // holding an embed become one object character each, numbered from 0 in span order; their
  // sizes are given with setObjectSize before layout. Without `wrap`, lines break only at "\n".
  ChatMarkdownTextFlow(const ChatMarkdownSpans& spans, const ChatMarkdownTextStyle& paragraph,
                       bool wrap = true);
  // A flow of a whole Markdown text as the toolkit's own reader sees it (the fallback view).
  static std::unique_ptr<ChatMarkdownTextFlow> fromMarkdown(const QString& markdown,
                                                            const ChatMarkdownTextStyle& paragraph,
                                                            const ChatMarkdownTextStyle& link);
  ~ChatMarkdownTextFlow();
  ChatMarkdownTextFlow(const ChatMarkdownTextFlow&) = delete;
  ChatMarkdownTextFlow& operator=(const ChatMarkdownTextFlow&) = delete;

  bool isEmpty() const { return empty_; }
  int objectCount() const { return int(objects_.size()); }
  // True when the object's size changed (the next layout then runs again).
  bool setObjectSize(int object, QSizeF size);
  QSizeF objectSize(int object) const;
  bool objectCentred(int object) const;

  // How the lines stand in the laid-out width (a table cell's alignment); left by default.
  void setAlignment(Qt::Alignment alignment);

  // Lays the flow out at `width` (nothing when laid out at that width already); the height.
  qreal layout(qreal width);
  qreal height() const { return height_; }
  qreal laidOutWidth() const { return width_; }
  // The width of the longest line when nothing wraps.
  qreal idealWidth();

  // Paints the laid-out flow with its top left at `origin`; `clip` in the same coordinates.
  void paint(QPainter& painter, QPointF origin, const QRectF& clip) const;
  // The tappable link under a point of the flow (its own coordinates); empty when none.
  QString linkAt(QPointF point) const;
  // Where an embedded object stands after layout, in the flow's coordinates.
  QRectF objectRect(int object) const;
  QString plainText() const;
  QTextDocument* document() const { return doc_.get(); }

  // Selection: positions run from 0 to length(); an embedded object is one position.
  int length() const;
  // The position nearest to a point of the laid-out flow (its own coordinates).
  int positionAt(QPointF point) const;
  // The word around a position, as [start, end).
  std::pair<int, int> wordAt(int position) const;
  // The text of [from, to) as a copy takes it: line breaks as "\n", an object as the text it
  // was given (none: nothing).
  QString textBetween(int from, int to) const;
  void setObjectText(int object, const QString& text);
  // The highlighted range painted over the text; from == to: none.
  void setSelection(int from, int to, const QColor& background);
  std::pair<int, int> selection() const { return {selFrom_, selTo_}; }

private:
  class ObjectHandler;
  struct Object {
    int position = 0; // in the document
    QSizeF size;
    bool centred = true;
    QString text; // what a copy takes for it
  };

  ChatMarkdownTextFlow();
  void prepareDocument(const ChatMarkdownTextStyle& paragraph, bool wrap);
  void keepShapedText();

  // Declared so that the document goes first, then its object handler.
  std::vector<Object> objects_;
  std::unique_ptr<ObjectHandler> handler_;
  std::unique_ptr<QTextDocument> doc_;
  qreal width_ = -1;
  qreal height_ = 0;
  std::optional<qreal> ideal_;
  bool empty_ = true;
  bool dirty_ = true;
  int selFrom_ = 0;
  int selTo_ = 0;
  QColor selBackground_;
};

} // namespace yorb::richtext
