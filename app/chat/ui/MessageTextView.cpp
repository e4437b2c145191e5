/*
 * Draws one plain text through a QTextDocument and handles caret, selection, copying and the
 * context menu itself. A new text or style goes through rebuildDocument, which lays the text out
 * again and starts a fresh cursor. The selection lives in cursor_, while hasCaret_ tells whether
 * the user has placed a caret at all. Methods that change the selection take the status first,
 * make the change and then call changed, which emits the signal only if the status differs.
 */
#include "chat/ui/MessageTextView.h"

#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>

#include <cmath>

namespace yorb::chat {

MessageTextView::MessageTextView(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), font_(QApplication::font()) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  doc_.setDocumentMargin(0);
  doc_.setUndoRedoEnabled(false);
  rebuildDocument();
  setSelectable(false);
}

// An equal text returns early and so keeps the selection. A new one drops the caret, since old
// positions mean nothing in it.
void MessageTextView::setText(const QString& text) {
  if (text == text_) return;
  const MessageSelectionStatus before = selectionStatus();
  text_ = text;
  hasCaret_ = false;
  rebuildDocument();
  changed(before);
}

void MessageTextView::setTextStyle(const QFont& font, const QColor& color, qreal lineHeight) {
  font_ = font;
  color_ = color;
  lineHeight_ = lineHeight;
  rebuildDocument();
}

void MessageTextView::rebuildDocument() {
  doc_.setDefaultFont(font_);
  doc_.setPlainText(text_);
  QTextCursor all(&doc_);
  all.select(QTextCursor::Document);
  // Every line stands in a box of the line height times the font size, the text centred in it
  // (a fixed line height puts the baseline where it centres the glyphs).
  QTextBlockFormat block;
  // QFontInfo gives the pixel size even for a font set in points. A 14 pixel font with a factor of
  // 1.42 gets lines of 19.88. setPlainText replaces the blocks, so this format must be applied
  // after it.
  block.setLineHeight(lineHeight_ * QFontInfo(font_).pixelSize(), QTextBlockFormat::FixedHeight);
  all.mergeBlockFormat(block);
  cursor_ = QTextCursor(&doc_);
  // Before the first layout the width can be 0; -1 then means no wrapping.
  doc_.setTextWidth(width() > 0 ? width() : -1);
  updateGeometry();
  update();
}

// Turning selection off drops the caret before changed runs, so listeners hear of none. Without a
// menu policy of its own, the widget leaves right clicks to its parent.
void MessageTextView::setSelectable(bool selectable) {
  const MessageSelectionStatus before = selectionStatus();
  selectable_ = selectable;
  if (!selectable) {
    hasCaret_ = false;
    cursor_.clearSelection();
  }
  setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
  setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
  setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  changed(before);
  update();
}

// A text cursor has a position from the start, so hasCaret_ is needed to tell "no caret" from a
// caret without a selection.
MessageSelectionStatus MessageTextView::selectionStatus() const {
  if (!hasCaret_) return MessageSelectionStatus::none;
  return cursor_.hasSelection() ? MessageSelectionStatus::uncollapsed
                                : MessageSelectionStatus::collapsed;
}

QString MessageTextView::selectedText() const {
  // The document's paragraph separators back to the line breaks of the text.
  return cursor_.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

void MessageTextView::select(int start, int end) {
  if (!selectable_) return;
  const MessageSelectionStatus before = selectionStatus();
  // The count includes the final paragraph separator: "abc" counts 4, so the last position is 3,
  // and an empty text gives 0. Both ends are clamped to that, and start may lie after end.
  const int last = doc_.characterCount() - 1;
  cursor_.setPosition(std::clamp(start, 0, last));
  cursor_.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  hasCaret_ = true;
  changed(before);
  update();
}

void MessageTextView::selectAll() {
  select(0, int(text_.size()));
}

void MessageTextView::clearSelection() {
  const MessageSelectionStatus before = selectionStatus();
  hasCaret_ = false;
  cursor_.clearSelection();
  changed(before);
  update();
}

void MessageTextView::copySelection() const {
  if (cursor_.hasSelection()) QApplication::clipboard()->setText(selectedText());
}

// Reports a change of kind, not of range: a selection growing from 3 to 5 characters emits
// nothing.
void MessageTextView::changed(MessageSelectionStatus before) {
  const MessageSelectionStatus now = selectionStatus();
  if (now != before) emit selectionStatusChanged(now);
}

// Measures by setting the shared document to the asked width for a moment. The old width must come
// back, because painting and hit tests use the same document.
int MessageTextView::heightForWidth(int width) const {
  const qreal saved = doc_.textWidth();
  doc_.setTextWidth(width);
  const int h = int(std::ceil(doc_.size().height()));
  doc_.setTextWidth(saved);
  return h;
}

QSize MessageTextView::sizeHint() const {
  const qreal saved = doc_.textWidth();
  doc_.setTextWidth(-1);
  // The unwrapped width rounded up, plus one spare pixel: 120.2 becomes 122.
  const int w = int(std::ceil(doc_.idealWidth())) + 1;
  doc_.setTextWidth(saved);
  return {w, heightForWidth(w)};
}

QSize MessageTextView::minimumSizeHint() const {
  // Layouts take the height from heightForWidth; a minimum here would only make windows grow.
  return {0, 0};
}

void MessageTextView::resizeEvent(QResizeEvent*) {
  // Wrapping at the widget's width, with a document margin of 0, keeps mouse points and document
  // points the same.
  doc_.setTextWidth(width());
}

void MessageTextView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, color_);
  if (cursor_.hasSelection()) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = cursor_;
    selection.format.setBackground(core::themeOf(this).selection());
    selection.format.setForeground(color_);
    context.selections.append(selection);
  }
  doc_.documentLayout()->draw(&painter, context);
}

int MessageTextView::positionAt(const QPointF& point) const {
  // Above the text is its start, below it its end, as a drag past the edge expects.
  const qreal height = doc_.size().height();
  if (point.y() < 0) return 0;
  if (point.y() >= height) return doc_.characterCount() - 1;
  const int pos = doc_.documentLayout()->hitTest(point, Qt::FuzzyHit);
  return pos < 0 ? 0 : pos;
}

void MessageTextView::mousePressEvent(QMouseEvent* event) {
  if (!selectable_ || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const MessageSelectionStatus before = selectionStatus();
  // Shift extends from the old anchor only if a caret was placed before; otherwise the press
  // starts a new selection.
  const QTextCursor::MoveMode mode = event->modifiers() & Qt::ShiftModifier && hasCaret_
                                         ? QTextCursor::KeepAnchor
                                         : QTextCursor::MoveAnchor;
  cursor_.setPosition(positionAt(event->position()), mode);
  hasCaret_ = true;
  dragging_ = true;
  setFocus(Qt::MouseFocusReason);
  changed(before);
  update();
}

void MessageTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  const MessageSelectionStatus before = selectionStatus();
  cursor_.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
  changed(before);
  update();
}

void MessageTextView::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void MessageTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!selectable_ || event->button() != Qt::LeftButton) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  const MessageSelectionStatus before = selectionStatus();
  cursor_.setPosition(positionAt(event->position()));
  // dragging_ stays false here, so moving the mouse after a double click does not stretch the
  // selected word.
  cursor_.select(QTextCursor::WordUnderCursor);
  hasCaret_ = true;
  setFocus(Qt::MouseFocusReason);
  changed(before);
  update();
}

void MessageTextView::keyPressEvent(QKeyEvent* event) {
  if (selectable_ && event->matches(QKeySequence::Copy)) {
    copySelection();
    return;
  }
  if (selectable_ && event->matches(QKeySequence::SelectAll)) {
    selectAll();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MessageTextView::contextMenuEvent(QContextMenuEvent* event) {
  // An ignored event travels on to the parent, which can then show a menu of its own.
  if (!selectable_ || menuHandedOn_) {
    event->ignore();
    return;
  }
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(i18n::tr(u"common_copy"), this, [this] { copySelection(); });
  copy->setEnabled(cursor_.hasSelection());
  menu->addAction(i18n::tr(u"common_select_all"), this, [this] { selectAll(); });
  // popup returns at once and the menu deletes itself when closed. Its opening takes the focus
  // with the popup reason, which focusOutEvent lets pass, so the selection is still there to copy.
  menu->popup(event->globalPos());
}

void MessageTextView::focusOutEvent(QFocusEvent* event) {
  // The menu and a switch to another window keep the selection; a click elsewhere ends it.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
    clearSelection();
  QWidget::focusOutEvent(event);
}

} // namespace yorb::chat
