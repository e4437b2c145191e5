/*
 * Builds a large message editor and shows it in a modal route that fades in. Keys pass through the
 * composer's key rule first, and what the rule leaves goes to the text edit. Text and caret travel
 * both ways between the field and the controller's composer text, and a syncing flag keeps one
 * direction from echoing into the other. The inline field is suspended while its document is
 * shared: construction suspends it before adopting the document, and destruction deletes the field
 * before resuming it. Sending, collapsing, or losing the inline field or the chat pops the route,
 * and the waiting coroutine then clears the open flag.
 */
#include "chat/composer/ui/ExpandedComposer.h"

#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ComposerKeyHandler.h"
#include "chat/composer/ui/ComposerContextMenu.h"
#include "chat/composer/ui/ComposerFieldLook.h"
#include "chat/composer/ui/ComposerMentionList.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace yorb::chat {

namespace {

constexpr int kWideFrom = 700;
constexpr int kCardMaxWidth = 720;
constexpr qreal kCardHeightFraction = 0.8;
constexpr qreal kCardRadius = 16;
constexpr int kFadeInMs = 160;

// The composer's key rule with the editor's own send: Control/Meta+Enter submits and closes.
class ExpandedKeyTarget : public ComposerKeyTarget {
public:
  ExpandedKeyTarget(ChatController& c, ExpandedComposer& owner) : c_(c), owner_(owner) {}
  bool hasOpenComposition() const override { return c_.composerState().hasOpenComposition(); }
  bool mentionSuggestionsShown() const override {
    return c_.composerState().mentionSuggestionsShown();
  }
  void highlightPreviousMention() override { c_.composerState().highlightPreviousMention(); }
  void highlightNextMention() override { c_.composerState().highlightNextMention(); }
  bool selectHighlightedMention() override { return c_.composerState().selectHighlightedMention(); }
  void pasteFromClipboard() override { c_.composerState().pasteFromClipboard(); }
  void sendFromKeyboard() override { owner_.submitAndClose(); }
  void insertNewline() override { c_.composer().insertNewline(); }

private:
  ChatController& c_;
  ExpandedComposer& owner_;
};

// One state serves every editor opened in the process, so it outlives each of them. What it holds
// from an earlier editor can be stale, which is why keyPressEvent sets the modifiers again.
ComposerKeyState& expandedKeys() {
  static ComposerKeyState keys;
  return keys;
}

} // namespace

bool isExpandedComposerWide(int windowWidth) {
  return windowWidth >= kWideFrom;
}

// ---- Field

ExpandedComposerField::ExpandedComposerField(ChatController& controller, ExpandedComposer& owner,
                                             QWidget* parent)
    : QPlainTextEdit(parent), c_(controller), owner_(owner) {
  setObjectName(QStringLiteral("chat_expanded_input_field"));
  setFrameShape(QFrame::NoFrame);
  // Tab moves the focus on and types no tab character.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewportMargins(16, 12, 16, 12);
  setPlaceholderText(i18n::tr(u"chat_send_placeholder"));
  // Text and caret are reported separately and one keystroke can raise both signals, so pushValue
  // may run twice for one edit. The second connection also carries caret moves that change no
  // text.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { pushValue(); });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { pushValue(); });
  connect(&c_.composerText(), &ComposerTextController::valueChanged, this, [this] { pullValue(); });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] { restyle(); });
}

void ExpandedComposerField::setFontScale(double scale) {
  scale_ = scale;
  restyle();
}

void ExpandedComposerField::restyle() {
  // The base size is 15, so a scale of 1.2 gives 18.
  applyComposerFieldLook(this, 15 * scale_);
}

void ExpandedComposerField::adoptDocument(QTextDocument* document) {
  // Swapping documents can make the edit report changes. The flag keeps these from reaching the
  // composer as if the user had typed. A null document makes QPlainTextEdit create an empty one of
  // its own.
  syncing_ = true;
  setDocument(document);
  syncing_ = false;
  restyle();
}

void ExpandedComposerField::pushValue() {
  if (syncing_) return;
  const TextEditingValue v = composerFieldValue(this, c_.composerText().value());
  // If setValue reports its change at once, the connected pullValue finds the flag set and
  // returns, so the field is not rewritten in the middle of the user's edit.
  syncing_ = true;
  c_.composerText().setValue(v);
  syncing_ = false;
}

void ExpandedComposerField::pullValue() {
  if (syncing_) return;
  // The mirror of pushValue: showing a value can change text and caret in turn, and the flag keeps
  // such a half-applied state from being written back.
  syncing_ = true;
  showComposerFieldValue(this, c_.composerText().value());
  syncing_ = false;
}

void ExpandedComposerField::keyPressEvent(QKeyEvent* e) {
  ComposerKeyState& keys = expandedKeys();
  // The modifiers as the keyboard holds them now, also when they went down before the editor
  // opened.
  if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Meta) {
    // For example, Control goes down in the inline field and Enter is pressed here: the Enter
    // event carries the Control modifier, so controlHeld becomes true although this field never
    // saw the press of Control.
    keys.controlHeld = e->modifiers().testFlag(Qt::ControlModifier);
    keys.metaHeld = e->modifiers().testFlag(Qt::MetaModifier);
  }
  ExpandedKeyTarget target(c_, owner_);
  // A true result means the rule has used the key. The base class must not see it then, or a
  // newline put in by the rule would be followed by a second one from the edit.
  if (handleComposerKey(composerKeyInput(*e), keys, target)) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void ExpandedComposerField::contextMenuEvent(QContextMenuEvent* e) {
  popUpComposerContextMenu(this, c_, e->globalPos());
  e->accept();
}

void ExpandedComposerField::keyReleaseEvent(QKeyEvent* e) {
  ExpandedKeyTarget target(c_, owner_);
  // Releases reach the rule as well, but its answer is ignored: the base class gets each of them.
  handleComposerKey(composerKeyInput(*e), expandedKeys(), target);
  QPlainTextEdit::keyReleaseEvent(e);
}

void ExpandedComposerField::inputMethodEvent(QInputMethodEvent* e) {
  // Set before the base class runs, because the base class may change the text and so call
  // pushValue, and by then the composer must know whether a composition is open.
  c_.composerState().setPreeditOpen(!e->preeditString().isEmpty());
  QPlainTextEdit::inputMethodEvent(e);
  // An empty preedit ends the composition. The base class has just inserted any committed text, so
  // edits held back meanwhile apply on top of it and not before it.
  if (e->preeditString().isEmpty()) c_.flushDeferredEdits();
}

void ExpandedComposerField::focusInEvent(QFocusEvent* e) {
  QPlainTextEdit::focusInEvent(e);
  if (ComposerFocusNode* node = owner_.focusNode()) node->setHasFocus(true);
}

void ExpandedComposerField::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  // A popup such as the context menu borrows the focus only for a while, so the node goes on
  // counting as focused.
  if (e->reason() == Qt::PopupFocusReason) return;
  if (ComposerFocusNode* node = owner_.focusNode()) node->setHasFocus(false);
}

// ---- Send button

ExpandedSendButton::ExpandedSendButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("chat_expanded_input_send_button"));
  setToolTip(i18n::tr(u"chat_send"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  // An endless loop of one turn a second, started once for the button's lifetime. The angle is
  // always kept current, but a repaint is asked for only while uploading.
  auto* spin = new QVariantAnimation(this);
  spin->setStartValue(0.0);
  spin->setEndValue(360.0);
  spin->setDuration(1000);
  spin->setLoopCount(-1);
  connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toReal();
    if (uploading_) update();
  });
  spin->start();
}

void ExpandedSendButton::setUploading(bool uploading) {
  uploading_ = uploading;
  update();
}

void ExpandedSendButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF box(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? t.colors.primary : theme::withOpacity(t.colors.onSurface, 0.12));
  p.drawRoundedRect(box, 10, 10);
  if (uploading_) {
    p.setPen(QPen(t.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so the
    // minus sign turns the arc clockwise. At angle 90 it starts at -1440, which is six o'clock,
    // and spans 4320, three quarters of a circle.
    p.drawArc(QRectF(10, 10, 20, 20), int(-angle_ * 16), 270 * 16);
    return;
  }
  core::paintIcon(p, box, theme::AppIcon::send, 22,
                  isEnabled() ? QColor(Qt::white) : theme::withOpacity(t.colors.onSurface, 0.38));
}

// ---- Editor

ExpandedComposer::ExpandedComposer(ChatController& controller, ComposerTextField* inlineField,
                                   double scale, core::ModalRoute* route)
    : c_(controller), alive_(&controller), inline_(inlineField), route_(route),
      focus_(new ComposerFocusNode(this)) {
  setObjectName(QStringLiteral("chat_expanded_composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 8, 8, 8);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"chat_input_expanded_title"),
      [scale](const theme::Theme& t) {
        return t.text.bodyLarge.withSize(15 * scale).withWeight(600);
      },
      this);
  title->setObjectName(QStringLiteral("chat_expanded_title"));
  header->addWidget(title, 1);
  auto* collapse =
      new core::IconButton(theme::AppIcon::closeFullscreen, i18n::tr(u"chat_input_collapse"), this);
  collapse->setObjectName(QStringLiteral("chat_input_collapse_button"));
  collapse_ = collapse;
  header->addWidget(collapse);
  column->addLayout(header);

  auto* divider = new QWidget(this);
  divider->setObjectName(QStringLiteral("chat_expanded_divider"));
  divider->setFixedHeight(1);
  column->addWidget(divider);

  field_ = new ExpandedComposerField(c_, *this, this);
  // The inline field's own document: the same text, caret history and undo steps.
  if (inline_) {
    // Suspended before the document is shared, so that two active fields never write the
    // composer's value from one document.
    inline_->setSuspended(true);
    field_->adoptDocument(inline_->document());
    connect(inline_, &ComposerTextField::retiring, this, [this] {
      // The document goes with the inline field; this editor keeps a copy until it closes.
      field_->adoptDocument(nullptr);
      // The fresh document is empty; the controller's value fills it again, without the undo steps
      // of the old one.
      field_->pullValue();
      // Queued because the signal arrives while the inline field is being torn down; the route is
      // popped only from the event loop. If this editor goes first, Qt drops the call.
      QMetaObject::invokeMethod(
          this, [this] { close(); }, Qt::QueuedConnection);
    });
  }
  field_->setFontScale(scale);
  // Without an inline field the document starts empty, and this is where it gets the composer's
  // text.
  field_->pullValue();
  column->addWidget(field_, 1);
  column->addWidget(new ComposerMentionList(c_, scale, this));

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(16, 8, 16, 12);
  bottom->addStretch(1);
  send_ = new ExpandedSendButton(this);
  bottom->addWidget(send_);
  column->addLayout(bottom);

  connect(collapse, &QAbstractButton::clicked, this, [this] { close(); });
  connect(send_, &QAbstractButton::clicked, this, [this] { submitAndClose(); });
  // A focus request made through the node ends up in the text field, which reports back to the
  // node in focusInEvent.
  connect(focus_, &ComposerFocusNode::focusRequested, field_, [this] {
    if (!field_->hasFocus()) field_->setFocus(Qt::OtherFocusReason);
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
  const auto controls = [this] { refreshControls(); };
  // A notifier stays subscribed only as long as its object lives, so both are kept as members.
  // They run on later changes only, hence the direct call after them.
  notifiers_.push_back(c_.bindableUploadingAttachments().addNotifier(controls));
  notifiers_.push_back(c_.bindableTooLong().addNotifier(controls));
  refreshControls();

  c_.setExpandedComposerFocusNode(focus_);
  if (route_) route_->setInitialFocus(field_);
}

ExpandedComposer::~ExpandedComposer() {
  // The chat can be destroyed before its editor, and c_ would then dangle; the guarded pointer
  // tells whether it may still be used.
  if (alive_) c_.releaseExpandedComposerFocusNode(focus_);
  // The field lets go of the shared document's layout before the inline field lays it out again.
  delete field_;
  if (inline_) inline_->setSuspended(false);
}

void ExpandedComposer::refreshControls() {
  const bool uploading = c_.isUploadingAttachments();
  // Uploading locks both the text and the button. A text that is too long blocks only the button,
  // so that it can still be shortened.
  field_->setReadOnly(uploading);
  send_->setUploading(uploading);
  send_->setEnabled(!uploading && !c_.tooLong());
}

void ExpandedComposer::submitAndClose() {
  // The keyboard comes here without asking the button's state, so submitComposer's answer alone
  // decides whether the editor closes. On false it stays open with its text.
  if (c_.submitComposer()) close();
}

void ExpandedComposer::close() {
  if (route_) route_->pop();
}

void ExpandedComposer::fitWindow(QSize window) {
  // A window of 1000 by 800 gives a card of 720 by 640. At 700 wide the margin of 48 counts and
  // the card is 652 wide; at 699 the editor takes the whole window.
  wide_ = isExpandedComposerWide(window.width());
  if (wide_)
    size_ = QSize(std::min(kCardMaxWidth, window.width() - 48),
                  int(window.height() * kCardHeightFraction));
  else
    size_ = window;
  setFixedSize(size_);
  update();
}

void ExpandedComposer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(t.colors.surface);
  const qreal radius = wide_ ? kCardRadius : 0;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  // The divider widget only reserves a row one pixel high in the layout; its hairline is painted
  // here, across the full width.
  if (QWidget* divider = findChild<QWidget*>(QStringLiteral("chat_expanded_divider"))) {
    p.setPen(QPen(theme::withOpacity(t.colors.outlineVariant, 0.8), 0.5));
    const qreal y = divider->geometry().center().y();
    p.drawLine(QPointF(0, y), QPointF(width(), y));
  }
}

core::Task<void> openExpandedComposer(ChatController& controller, ComposerTextField* inlineField,
                                      double scale) {
  if (controller.isExpandedComposerOpen()) co_return;
  // Set before the route is opened, so a second call during the wait returns at once. Each path
  // that gets past this line must reach the reset at the end.
  controller.setExpandedComposerOpen(true);
  // The chat and the field may go while the coroutine waits, so guarded pointers stand in for the
  // arguments from here on.
  QPointer<ChatController> c = &controller;
  QPointer<ComposerTextField> field = inlineField;
  core::RootDialogOptions options;
  options.barrierColor = QColor(0, 0, 0, 89); // black at 35 %
  core::DialogBuilder builder = [c, field, scale](core::DialogContext& ctx) -> QWidget* {
    if (!c || !field) return nullptr;
    return new ExpandedComposer(*c, field, scale, ctx.route());
  };
  core::ModalRoute* route =
      core::openRootRoute(inlineField, builder, options, core::ModalRoute::Placement::center);
  if (route) {
    // A chat that closes takes its editor with it.
    QObject::connect(c.data(), &QObject::destroyed, route, [route] { route->pop(); });
    auto* fade = new QGraphicsOpacityEffect(route);
    fade->setOpacity(0);
    route->setGraphicsEffect(fade);
    auto* animation = new QVariantAnimation(route);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kFadeInMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, fade,
                     [fade](const QVariant& v) { fade->setOpacity(v.toReal()); });
    // Removing the effect also deletes it, so after the fade the editor paints directly and not
    // through an offscreen image.
    QObject::connect(animation, &QVariantAnimation::finished, route,
                     [route] { route->setGraphicsEffect(nullptr); });
    route->show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
    co_await closing;
  }
  // Reached after the editor has closed and also when no route could be opened.
  if (c) c->setExpandedComposerOpen(false);
}

} // namespace yorb::chat
