#include "chat/composer/ui/ComposerTextField.h"

#include "chat/ChatController.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ComposerKeyHandler.h"
#include "chat/composer/ui/ComposerContextMenu.h"
#include "chat/composer/ui/ComposerFieldLook.h"
#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace yorb::chat {

namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 10;

} // namespace

ComposerTextField::ComposerTextField(ChatController& controller, QWidget* parent)
    : QPlainTextEdit(parent), c_(controller) {
  setObjectName(QStringLiteral("chat_input_field"));
  setFrameShape(QFrame::NoFrame);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  document()->setDocumentMargin(0);
  setViewportMargins(kPadH, kPadV, kPadH, kPadV);
  setPlaceholderText(i18n::tr(u"chat_send_placeholder"));
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    pushValue();
    if (!suspended_) refitHeight();
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { pushValue(); });
  connect(&c_.composerText(), &ComposerTextController::valueChanged, this, [this] { pullValue(); });
  connect(&c_.composerFocus(), &ComposerFocusNode::focusRequested, this, [this] {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  });
  connect(&c_.composerFocus(), &ComposerFocusNode::focusChanged, this, [this] {
    if (!c_.composerFocus().hasFocus() && hasFocus()) clearFocus();
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] { restyle(); });
  restyle();
  pullValue();
}

ComposerTextField::~ComposerTextField() {
  Q_EMIT retiring();
}

void ComposerTextField::setFontScale(double scale) {
  scale_ = scale;
  restyle();
}

void ComposerTextField::restyle() {
  applyComposerFieldLook(this, 14 * scale_);
  refitHeight();
}

qreal ComposerTextField::linesHeight() const {
  // The lines as the field's own layout stacks them (their heights are the font's rounded
  // metrics, not its exact line spacing): a field short of them by a pixel scrolls a whole line.
  const QAbstractTextDocumentLayout* layout = document()->documentLayout();
  qreal height = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && height <= kMaxHeight;
       block = block.next())
    height += layout->blockBoundingRect(block).height();
  return std::max(height, QFontMetricsF(font()).height());
}

QSize ComposerTextField::sizeHint() const {
  const int h = int(std::ceil(linesHeight())) + 2 * kPadV;
  return {200, std::min(h, kMaxHeight)};
}

void ComposerTextField::refitHeight() {
  // The scroll bar only once the lines no longer fit the largest height.
  setVerticalScrollBarPolicy(overflowing() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  const int h = sizeHint().height();
  if (height() == h) return;
  setFixedHeight(h);
  // Lines scrolled away while the field was lower come back once it has grown.
  QTimer::singleShot(0, this, [this] {
    if (!overflowing())
      verticalScrollBar()->setValue(0);
    else if (textCursor().block() == document()->lastBlock())
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else
      ensureCursorVisible();
  });
}

bool ComposerTextField::overflowing() const {
  return linesHeight() + 2 * kPadV > kMaxHeight;
}

bool ComposerTextField::event(QEvent* e) {
  // Wrapped lines change with the width; the height follows them.
  if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
    const bool handled = QPlainTextEdit::event(e);
    refitHeight();
    return handled;
  }
  return QPlainTextEdit::event(e);
}

void ComposerTextField::keyPressEvent(QKeyEvent* e) {
  ChatComposerState& state = c_.composerState();
  if (handleComposerKey(composerKeyInput(*e), state.keyState(), state)) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void ComposerTextField::contextMenuEvent(QContextMenuEvent* e) {
  popUpComposerContextMenu(this, c_, e->globalPos());
  e->accept();
}

void ComposerTextField::keyReleaseEvent(QKeyEvent* e) {
  ChatComposerState& state = c_.composerState();
  handleComposerKey(composerKeyInput(*e), state.keyState(), state);
  QPlainTextEdit::keyReleaseEvent(e);
}

void ComposerTextField::inputMethodEvent(QInputMethodEvent* e) {
  c_.composerState().setPreeditOpen(!e->preeditString().isEmpty());
  QPlainTextEdit::inputMethodEvent(e);
  // Edits held back while the composition was open apply once it has ended.
  if (e->preeditString().isEmpty()) c_.flushDeferredEdits();
}

void ComposerTextField::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  c_.composerFocus().setHasFocus(true);
}

void ComposerTextField::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  // A menu or a drag inside the field takes the focus only for a moment.
  if (e->reason() == Qt::PopupFocusReason) return;
  c_.composerFocus().setHasFocus(false);
}

void ComposerTextField::setSuspended(bool suspended) {
  if (suspended_ == suspended) return;
  if (suspended) {
    suspended_ = true;
    return;
  }
  // The other editor laid the shared document out at its own width and font.
  setDocument(document());
  suspended_ = false;
  restyle();
  pullValue();
}

void ComposerTextField::pushValue() {
  if (syncing_ || suspended_) return;
  const TextEditingValue v = composerFieldValue(this, c_.composerText().value());
  syncing_ = true;
  c_.composerText().setValue(v);
  syncing_ = false;
}

void ComposerTextField::pullValue() {
  if (syncing_ || suspended_) return;
  syncing_ = true;
  showComposerFieldValue(this, c_.composerText().value());
  syncing_ = false;
  refitHeight();
}

} // namespace yorb::chat
