/*
 * Turns styled spans, or a whole Markdown text, into a text document that can be measured,
 * painted, hit-tested and copied from. Both ways of building start with prepareDocument. Each
 * embed among the spans becomes one object replacement character whose format carries an index
 * into objects_, and the layout asks the object handler for its size through that index. Sizes
 * arrive later through setObjectSize, which marks the flow dirty so that the next layout or
 * idealWidth measures again. Painting, hit tests and object rectangles read the last layout, so
 * layout has to run again after a size change, a new alignment or idealWidth.
 */
#include "richtext/ChatMarkdownTextFlow.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <algorithm>

namespace yorb::richtext {

namespace {

// The handler is registered under this type and the embeds' character formats carry it; the two
// must agree or the layout finds no handler for them.
constexpr int kObjectType = QTextFormat::UserObject + 7;
constexpr int kObjectIndex = QTextFormat::UserProperty + 7;

// Draws only what the text holds: resources it names (pictures of the fallback reader, local
// files included) are never loaded.
class OwnTextDocument : public QTextDocument {
public:
  OwnTextDocument() = default;

protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Each line stands in a box of the line height with its text centred in it (a fixed line
// height puts the baseline where it centres the glyphs). A paragraph holding embedded elements
// takes the box as its least height instead, so that a tall element still gets its room.
QTextBlockFormat paragraphFormat(const ChatMarkdownTextStyle& paragraph, bool holdsObjects) {
  QTextBlockFormat format;
  // Without a line height the format stays empty and lines keep the natural height of their font.
  // With size 14 and a multiple of 1.5 each box is 21 pixels high.
  if (paragraph.lineHeight)
    format.setLineHeight(paragraph.sizeOr() * *paragraph.lineHeight,
                         holdsObjects ? QTextBlockFormat::MinimumHeight
                                      : QTextBlockFormat::FixedHeight);
  return format;
}

} // namespace

// Answers the layout's question of how much room an embedded element takes. It has to be a QObject
// as well as the interface, because registerHandler takes a QObject and asks it for the interface.
class ChatMarkdownTextFlow::ObjectHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
public:
  explicit ObjectHandler(const std::vector<Object>& objects) : objects_(objects) {}

  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
    // The index is the one the spans constructor stored in the format. An index outside objects_
    // yields a default QSizeF instead of reading past the end.
    const int i = format.property(kObjectIndex).toInt();
    return i >= 0 && i < int(objects_.size()) ? objects_[std::size_t(i)].size : QSizeF();
  }
  // The embedded elements are widgets of their own that draw themselves.
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}

private:
  // A reference to the flow's own vector, so sizes set after the document was built are seen at
  // the next layout. The vector must outlive this handler.
  const std::vector<Object>& objects_;
};

// Leaves doc_ null; fromMarkdown calls prepareDocument right after it, before anything touches the
// document.
ChatMarkdownTextFlow::ChatMarkdownTextFlow() = default;

// Defined here because the unique_ptr members need the complete ObjectHandler and QTextDocument
// types to delete them, and the header only declares those.
ChatMarkdownTextFlow::~ChatMarkdownTextFlow() = default;

void ChatMarkdownTextFlow::prepareDocument(const ChatMarkdownTextStyle& paragraph, bool wrap) {
  doc_ = std::make_unique<OwnTextDocument>();
  // The document is built by code and not edited by a user, so no undo steps need to be recorded.
  doc_->setUndoRedoEnabled(false);
  // Without a margin the document's coordinates start at the flow's top left, which positionAt,
  // objectRect and paint rely on.
  doc_->setDocumentMargin(0);
  doc_->setDefaultFont(paragraph.font());
  QTextOption option = doc_->defaultTextOption();
  // When wrapping, a word too long for the line is broken inside rather than left to run past the
  // width.
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  doc_->setDefaultTextOption(option);
  handler_ = std::make_unique<ObjectHandler>(objects_);
  // Registered before any text goes in, so the handler is there when the first object is laid out.
  // The layout does not own it; handler_ keeps it alive.
  doc_->documentLayout()->registerHandler(kObjectType, handler_.get());
}

ChatMarkdownTextFlow::ChatMarkdownTextFlow(const ChatMarkdownSpans& spans,
                                           const ChatMarkdownTextStyle& paragraph, bool wrap) {
  prepareDocument(paragraph, wrap);
  QTextCursor cursor(doc_.get());
  cursor.beginEditBlock();
  // The flow is a single block with a single line height rule, so one embed anywhere switches all
  // its lines to the least-height form.
  const bool holdsObjects = std::any_of(
      spans.begin(), spans.end(), [](const ChatMarkdownSpan& span) { return span.isEmbed(); });
  cursor.setBlockFormat(paragraphFormat(paragraph, holdsObjects));
  for (const ChatMarkdownSpan& span : spans) {
    QTextCharFormat format = span.style.charFormat();
    if (span.embed) {
      Object object;
      // Taken before the insertion, so it is the position of the object character itself;
      // textBetween and objectRect look the object up by it.
      object.position = cursor.position();
      object.centred = span.embed->centred;
      format.setObjectType(kObjectType);
      // The size before push_back is the index the new object will get: 0 for the first embed, 1
      // for the second.
      format.setProperty(kObjectIndex, int(objects_.size()));
      // objectRect repeats this choice in its own arithmetic, so the two must change together.
      format.setVerticalAlignment(object.centred ? QTextCharFormat::AlignMiddle
                                                 : QTextCharFormat::AlignBottom);
      objects_.push_back(object);
      cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
      empty_ = false;
      continue;
    }
    // Spans without text do not clear empty_, so a flow made only of them measures 0 high.
    if (span.text.isEmpty()) continue;
    if (!span.linkTarget.isEmpty()) {
      format.setAnchor(true);
      format.setAnchorHref(span.linkTarget);
    }
    // Breaks stay inside the one paragraph, so the whole flow is one block of lines.
    QString text = span.text;
    // One character replaces one character, so positions in the document still match those in the
    // span's text.
    text.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(text, format);
    empty_ = false;
  }
  cursor.endEditBlock();
}

std::unique_ptr<ChatMarkdownTextFlow>
ChatMarkdownTextFlow::fromMarkdown(const QString& markdown, const ChatMarkdownTextStyle& paragraph,
                                   const ChatMarkdownTextStyle& link) {
  // objects_ stays empty on this path: pictures the reader finds are the toolkit's own image
  // objects, so objectCount() is 0 and textBetween adds nothing for them.
  std::unique_ptr<ChatMarkdownTextFlow> flow(new ChatMarkdownTextFlow);
  flow->prepareDocument(paragraph, true);
  QTextDocument* doc = flow->doc_.get();
  QTextCursor batch(doc);
  // One edit block: the reader's insertions are otherwise quadratic in a paragraph's length.
  batch.beginEditBlock();
  doc->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  QTextCharFormat linkFormat;
  // Only the colour is taken from the link style; the underline is set whatever that style says.
  if (link.color) linkFormat.setForeground(*link.color);
  linkFormat.setFontUnderline(true);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextCursor at(block);
    QTextBlockFormat format = block.blockFormat();
    const QTextBlockFormat lines =
        paragraphFormat(paragraph, block.text().contains(QChar::ObjectReplacementCharacter));
    // Only the line height is written into the block's existing format, so the indents and list
    // settings the reader gave it survive. If the paragraph style has none, this writes the
    // default single spacing.
    format.setLineHeight(lines.lineHeight(), lines.lineHeightType());
    // Blocks stand 8 pixels apart; the last gets no margin, so the flow's height ends with its
    // text.
    format.setBottomMargin(block.next().isValid() ? 8 : 0);
    at.setBlockFormat(format);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isAnchor()) continue;
      QTextCursor span(doc);
      span.setPosition(fragment.position());
      span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      // Merging changes just the colour and underline, and leaves the fragment's weight, size and
      // address alone.
      span.mergeCharFormat(linkFormat);
    }
  }
  batch.endEditBlock();
  flow->empty_ = doc->isEmpty();
  return flow;
}

bool ChatMarkdownTextFlow::setObjectSize(int object, QSizeF size) {
  if (object < 0 || object >= objectCount()) return false;
  Object& o = objects_[std::size_t(object)];
  // An unchanged size leaves the layout valid, and the false result tells the caller that nothing
  // has to be measured again.
  if (o.size == size) return false;
  o.size = size;
  dirty_ = true;
  // The widest line may hold this object, so the cached ideal width no longer counts.
  ideal_.reset();
  return true;
}

QSizeF ChatMarkdownTextFlow::objectSize(int object) const {
  return object >= 0 && object < objectCount() ? objects_[std::size_t(object)].size : QSizeF();
}

bool ChatMarkdownTextFlow::objectCentred(int object) const {
  return object >= 0 && object < objectCount() && objects_[std::size_t(object)].centred;
}

qreal ChatMarkdownTextFlow::layout(qreal width) {
  // An empty document would still report the height of one line, so an empty flow answers 0
  // itself.
  if (empty_) {
    width_ = width;
    height_ = 0;
    return 0;
  }
  if (!dirty_ && width == width_) return height_;
  // The sizes live in objects_, outside the document, which cannot notice that they changed.
  // Without this call a layout at the same width would keep the old lines.
  if (dirty_ && !objects_.empty()) doc_->markContentsDirty(0, doc_->characterCount());
  dirty_ = false;
  width_ = width;
  doc_->setTextWidth(width);
  keepShapedText();
  height_ = doc_->size().height();
  return height_;
}

void ChatMarkdownTextFlow::keepShapedText() {
  // A block's layout otherwise drops its shaped glyphs after each layout and paint, so every
  // repaint of an unchanged flow (a scroll) would itemize and shape its text again.
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next())
    if (QTextLayout* lines = block.layout()) lines->setCacheEnabled(true);
}

void ChatMarkdownTextFlow::setAlignment(Qt::Alignment alignment) {
  QTextCursor all(doc_.get());
  all.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setAlignment(alignment);
  // Merged rather than set, so the line height of each block stays. The cached ideal width stays
  // too, since alignment does not change how long a line is.
  all.mergeBlockFormat(format);
  // No real width equals -1, so the next layout cannot return early.
  width_ = -1;
}

qreal ChatMarkdownTextFlow::idealWidth() {
  if (empty_) return 0;
  if (ideal_) return *ideal_;
  if (dirty_ && !objects_.empty()) doc_->markContentsDirty(0, doc_->characterCount());
  dirty_ = false;
  // A text width of -1 turns wrapping off; lines then end only at separators and block ends.
  doc_->setTextWidth(-1);
  ideal_ = doc_->idealWidth();
  // Laid out unwrapped now: the next layout at any width runs again.
  width_ = -1;
  return *ideal_;
}

void ChatMarkdownTextFlow::paint(QPainter& painter, QPointF origin, const QRectF& clip) const {
  if (empty_) return;
  painter.save();
  painter.translate(origin);
  QAbstractTextDocumentLayout::PaintContext context;
  // The clip comes in the painter's coordinates and the layout wants the flow's: with the origin
  // at y 20, a clip starting at y 120 starts at 100 here.
  context.clip = clip.translated(-origin);
  if (selFrom_ < selTo_) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(doc_.get());
    selection.cursor.setPosition(selFrom_);
    selection.cursor.setPosition(selTo_, QTextCursor::KeepAnchor);
    // Only a background is set, so selected text keeps its own colours.
    selection.format.setBackground(selBackground_);
    context.selections.append(selection);
  }
  // Intersecting keeps a clip the caller has already set on the painter.
  painter.setClipRect(context.clip, Qt::IntersectClip);
  doc_->documentLayout()->draw(&painter, context);
  painter.restore();
}

int ChatMarkdownTextFlow::length() const {
  // The document counts the end of its last block as a character: "abc" counts 4 and has length 3.
  return empty_ ? 0 : doc_->characterCount() - 1;
}

int ChatMarkdownTextFlow::positionAt(QPointF point) const {
  if (empty_) return 0;
  // Above the flow is its start, below it its end, as a drag past the edge expects.
  if (point.y() < 0) return 0;
  // height_ comes from the last layout call, so a flow not yet laid out has height 0 and answers
  // its end for any point not above it.
  if (point.y() >= height_) return length();
  const int pos = doc_->documentLayout()->hitTest(point, Qt::FuzzyHit);
  return std::clamp(pos, 0, length());
}

std::pair<int, int> ChatMarkdownTextFlow::wordAt(int position) const {
  if (empty_) return {0, 0};
  QTextCursor cursor(doc_.get());
  // The clamp matters because a cursor ignores a position outside the document and would stay at
  // 0.
  cursor.setPosition(std::clamp(position, 0, length()));
  cursor.select(QTextCursor::WordUnderCursor);
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

QString ChatMarkdownTextFlow::textBetween(int from, int to) const {
  from = std::clamp(from, 0, length());
  to = std::clamp(to, 0, length());
  // Covers a reversed range too, and an empty flow, whose length of 0 clamps both ends to 0.
  if (from >= to) return {};
  QString out;
  QTextBlock block = doc_->findBlock(from);
  for (bool first = true; block.isValid() && block.position() < to;
       block = block.next(), first = false) {
    if (!first) out += u'\n';
    const QString text = block.text();
    // The range is cut to each block in turn. With "abc" at 0 and "def" at 4, the range 2 to 5
    // takes 2 to 3 of the first, "c", then a line break, then 0 to 1 of the second, "d".
    const int start = std::max(from - block.position(), 0);
    const int end = std::min<int>(to - block.position(), int(text.size()));
    for (int i = start; i < end; ++i) {
      const QChar c = text.at(i);
      if (c == QChar::ObjectReplacementCharacter) {
        const int at = block.position() + i;
        for (const Object& o : objects_)
          if (o.position == at) out += o.text;
      } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
        out += u'\n';
      } else {
        out += c;
      }
    }
  }
  return out;
}

void ChatMarkdownTextFlow::setObjectText(int object, const QString& text) {
  // Does not mark the flow dirty: the text is used for copying and has no part in the layout.
  if (object >= 0 && object < objectCount()) objects_[std::size_t(object)].text = text;
}

void ChatMarkdownTextFlow::setSelection(int from, int to, const QColor& background) {
  // The ends are put in order, so a drag from right to left gives the same range. Both are clamped
  // to the current length.
  selFrom_ = std::clamp(std::min(from, to), 0, length());
  selTo_ = std::clamp(std::max(from, to), 0, length());
  selBackground_ = background;
}

QString ChatMarkdownTextFlow::linkAt(QPointF point) const {
  if (empty_) return {};
  return doc_->documentLayout()->anchorAt(point);
}

QRectF ChatMarkdownTextFlow::objectRect(int object) const {
  if (object < 0 || object >= objectCount()) return {};
  const Object& o = objects_[std::size_t(object)];
  const QTextBlock block = doc_->findBlock(o.position);
  const QTextLayout* layout = block.layout();
  if (!layout) return {};
  const int offset = o.position - block.position();
  const QTextLine line = layout->lineForTextPosition(offset);
  // No line holds the position until the document has been laid out.
  if (!line.isValid()) return {};
  const QPointF at = layout->position();
  const qreal x = at.x() + line.cursorToX(offset);
  // Where the toolkit draws it: a centred object in the middle of its line, any other one on the
  // line's bottom. The line grows to hold either, so neither reaches into the line above.
  const qreal lineHeight = line.ascent() + line.descent() +
                           (line.leadingIncluded() ? qMax<qreal>(0, line.leading()) : 0);
  const qreal room = lineHeight - o.size.height();
  const qreal top = at.y() + line.y() + (o.centred ? room / 2 : room);
  return QRectF(x, top, o.size.width(), o.size.height());
}

QString ChatMarkdownTextFlow::plainText() const {
  // Unlike textBetween, this leaves embedded objects as replacement characters and does not put in
  // the text given for them.
  QString text = doc_->toPlainText();
  text.replace(QChar::LineSeparator, u'\n');
  return text;
}

} // namespace yorb::richtext

#include "ChatMarkdownTextFlow.moc"
