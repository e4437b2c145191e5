/*
 * Shows one chat message in its box and keeps it in step with a MessageBodyState. New inputs go
 * into in_ and then into state_, whose changed signal runs rebuild; there the old column of
 * widgets is dropped and a new one is made from the quote, the waiting dots, card or text, and the
 * attachments. While a plain reply streams, only the text of the existing view is replaced.
 * Presses on the text and cleared selections flow back into state_. The box width is settled apart
 * from this, from the window, the badges and any block embeds.
 */
#include "chat/ui/MessageBubbleBody.h"

#include "agentrun/ui/StreamingPendingIndicator.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ui/LongMessageViewer.h"
#include "chat/ui/MessageAttachmentList.h"
#include "chat/ui/MessageContentViews.h"
#include "chat/ui/MessageTextView.h"
#include "chat/ui/SelectableMessageText.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/MonotonicClock.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/views/CachedFramePainting.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMessagePreview.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::chat {

namespace {

QColor faded(QColor c, qreal opacity) {
  c.setAlphaF(c.alphaF() * opacity);
  return c;
}

// Runs clockwise from the top left; each corner is a quadratic curve whose control point is the
// square corner. A radius of 0 gives a sharp corner. Radii are not clamped to the rectangle.
QPainterPath roundedPath(const QRectF& r, const BubbleCornerRadii& radii) {
  QPainterPath path;
  path.moveTo(r.left() + radii.topLeft, r.top());
  path.lineTo(r.right() - radii.topRight, r.top());
  path.quadTo(r.right(), r.top(), r.right(), r.top() + radii.topRight);
  path.lineTo(r.right(), r.bottom() - radii.bottomRight);
  path.quadTo(r.right(), r.bottom(), r.right() - radii.bottomRight, r.bottom());
  path.lineTo(r.left() + radii.bottomLeft, r.bottom());
  path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - radii.bottomLeft);
  path.lineTo(r.left(), r.top() + radii.topLeft);
  path.quadTo(r.left(), r.top(), r.left() + radii.topLeft, r.top());
  path.closeSubpath();
  return path;
}

// The one-line quote with its bar on the leading side.
class QuoteHeader : public QWidget {
public:
  QuoteHeader(const QString& text, const QColor& color, qreal scale) : color_(color) {
    setObjectName(QStringLiteral("chat_message_quote_header"));
    row_ = new QHBoxLayout(this);
    placeText();
    auto* label = new core::ElidedLabel(text);
    theme::TextStyle style;
    style.size = 12 * scale;
    style.color = faded(color, 0.7);
    label->setStyle(style);
    // The quote may widen the bubble up to its cap; beyond that it is elided.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row_->addWidget(label, 1);
  }

protected:
  // The rectangle is written for left to right and mirrored on each paint. The bar is 3 pixels
  // wide and the text starts at 9, which leaves a gap of 6.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(core::Mirror(this).rect(QRectF(0, 0, 3, height())), faded(color_, 0.3));
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeText();
  }

private:
  // The text clear of the bar, on the leading side.
  void placeText() { row_->setContentsMargins(core::Mirror(this).margins({9, 1, 0, 1})); }

  QColor color_;
  QHBoxLayout* row_;
};

QLabel* loadingLabel(const QColor& color, qreal scale) {
  auto* label = new QLabel(i18n::tr(u"common_loading"));
  QFont f = label->font();
  f.setPixelSize(qRound(12 * scale));
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, faded(color, 0.6));
  label->setPalette(pal);
  return label;
}

} // namespace

// The box of the bubble: clipped to the corner radii, framed unless bare.
class MessageBubbleBody::Box : public QWidget {
public:
  using QWidget::QWidget;
  BubbleCornerRadii radii;
  bool bare = false;

protected:
  void paintEvent(QPaintEvent*) override {
    if (bare) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame comes from a cache looked up by size and key, so whatever changes the drawing must
    // be in the key. A new input to the painting below has to join the hash.
    const size_t key =
        qHashMulti(0, radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft);
    frame_.draw(p, size(), key, [this](QPainter& into) {
      // Half a pixel inside the edge, the 1 pixel pen covers whole pixels instead of being cut by
      // the widget's border.
      const QPainterPath path = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radii);
      into.fillPath(path, Qt::white);
      into.setPen(QPen(QColor(0xD9, 0xD9, 0xD9), 1));
      into.drawPath(path);
    });
  }
  // The mask cuts the child widgets to the rounded shape as well, which painting alone cannot do.
  // A bare box is masked too.
  void resizeEvent(QResizeEvent*) override {
    setMask(QRegion(roundedPath(QRectF(rect()), radii).toFillPolygon().toPolygon()));
  }

private:
  core::CachedFramePainting frame_{"message_bubble_box"};
};

// state_ is made from in_.body, which relies on in_ being declared before it. The box must exist
// and the signals be connected before the first rebuild at the end.
MessageBubbleBody::MessageBubbleBody(MessageBubbleBodyInputs inputs,
                                     MessageBodyState::QuotedLoader loader, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)),
      state_(new MessageBodyState(in_.body, std::move(loader), this)) {
  setObjectName(QStringLiteral("chat_message_bubble_body"));
  // The message's sheet takes the right clicks on its cards' texts too.
  setProperty(cards::ChatCardSelectableText::kOwnerMenuProperty, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(in_.margin);
  row->setSpacing(0);
  box_ = new Box(this);
  box_->setObjectName(QStringLiteral("chat_message_bubble_box"));
  if (in_.body.self) row->addStretch(1);
  row->addWidget(box_);
  if (!in_.body.self) row->addStretch(1);
  connect(state_, &MessageBodyState::changed, this, &MessageBubbleBody::rebuild);
  // Switches the live wrapper without a rebuild. A card or a streaming text has no wrapper; the
  // next build reads the flag afresh.
  connect(state_, &MessageBodyState::selectionEnabledChanged, this, [this](bool enabled) {
    if (selection_) selection_->setSelectionEnabled(enabled);
  });
  auto& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* fonts = registry.find<core::ChatFontSizeService>())
      scaleNotifier_ = fonts->bindableScale().addNotifier([this] {
        // The text scale is not part of the structure key. If the key were kept, a streaming text
        // would take the shortcut in rebuild and stay at its old font size.
        builtKey_.clear();
        rebuild();
      });
  rebuild();
}

MessageBubbleBody::~MessageBubbleBody() = default;

QWidget* MessageBubbleBody::box() const {
  return box_;
}

qreal MessageBubbleBody::textScale() const {
  auto& registry = core::ServiceRegistry::instance();
  if (!registry.isRegistered<core::ChatFontSizeService>()) return 1.0;
  const auto* fonts = registry.find<core::ChatFontSizeService>();
  return fonts ? fonts->scale() : 1.0;
}

// in_ is replaced before the state is updated, because a rebuild set off by the state reads the
// card context and radii from it.
void MessageBubbleBody::update(MessageBubbleBodyInputs inputs) {
  const bool selfChanged = inputs.body.self != in_.body.self;
  in_ = std::move(inputs);
  if (selfChanged) {
    // Deleting a taken item removes only the layout's entry. The box stays a child of the body and
    // is added again with the stretch on its other side.
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0))
      delete item;
    if (in_.body.self) row->addStretch(1);
    row->addWidget(box_);
    if (!in_.body.self) row->addStretch(1);
  }
  layout()->setContentsMargins(in_.margin);
  box_->radii = in_.radii;
  state_->update(in_.body);
}

// Joins what decides which widgets exist. The displayed text is left out, so a stream growing from
// "Hel" to "Hello" keeps its key, while a quote that finishes loading or a reply that becomes
// final changes it.
QString MessageBubbleBody::structureKey() const {
  const MessageBodyState& s = *state_;
  const std::optional<cards::ChatMessageCard> card = s.card();
  return QStringList{s.inputs().messageId,
                     s.inputs().quotedMessageId,
                     QString::number(s.loadingQuoted()),
                     s.quoted() ? s.quoted()->content : QStringLiteral("-"),
                     QString::number(s.waiting()),
                     QString::number(s.isFinal()),
                     QString::number(s.renderAsMarkdown()),
                     QString::number(s.showsThinkingCard()),
                     QString::number(card.has_value()),
                     QString::number(s.tooLong()),
                     QString::number(s.attachments().size())}
      .join(u'|');
}

// The key saves work only for a plain stream. In other cases the column is made anew even under an
// equal key, since an edited final text would not show in the key.
void MessageBubbleBody::rebuild() {
  const MessageBodyState& s = *state_;
  // A growing stream only changes its text: keep the widgets.
  const QString key = structureKey();
  const bool streamingPlain = s.inputs().streaming && !s.isFinal() && !s.showsThinkingCard();
  if (streamingPlain && key == builtKey_ && text_) {
    text_->setText(s.displayedText());
    return;
  }
  builtKey_ = key;
  if (column_) {
    // Deleted later: the rebuild may run inside an event of one of its widgets.
    if (box_->layout()) box_->layout()->removeWidget(column_);
    column_->hide();
    column_->deleteLater();
  }
  // The old widgets live on until their deferred deletion, so these guarded pointers would not be
  // null by themselves. A build without a text view, such as a card, must leave them null.
  text_ = nullptr;
  selection_ = nullptr;
  expand_ = nullptr;
  fillsWidth_ = false;

  const theme::Theme& t = core::themeOf(this);
  const qreal scale = textScale();
  const QColor color = textColor();
  const QList<ChatAttachment> attachments = s.attachments();
  const bool bare = s.isBare();
  box_->bare = bare;
  box_->radii = in_.radii;

  column_ = new QWidget(box_);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  if (!s.inputs().quotedMessageId.isEmpty()) {
    if (s.loadingQuoted()) {
      column->addWidget(loadingLabel(color, scale));
      column->addSpacing(8);
    } else if (s.quoted()) {
      auto* quote = new QuoteHeader(richtext::previewText(s.quoted()->content), color, scale);
      column->addWidget(quote);
      column->addSpacing(8);
    }
  }

  if (s.waiting()) {
    column->addWidget(new agentrun::StreamingPendingIndicator(faded(color, 0.72), 6, 4));
  } else if (s.hasContent()) {
    const std::optional<cards::ChatMessageCard> card = s.card();
    richtext::ChatMarkdownCardContext context = in_.cardContext;
    context.messageId = s.inputs().messageId;
    QWidget* content = nullptr;
    // The card of the message, or the thinking of a streaming reply, in the host with the
    // message's own flag and the chat text scale.
    std::optional<cards::ChatMessageCard> shown = card;
    // The message's own card wins. A thinking card holds the displayed text, so each change to it
    // takes the full rebuild, not the streaming shortcut.
    if (!shown && s.showsThinkingCard())
      shown = cards::ChatMessageCard(cards::ChatThinkingCard{s.displayedText()});
    if (shown) {
      auto hostInputs =
          cards::ChatMessageCardViewInputs::fromContext(*shown, context, in_.body.self, scale);
      // In the white box the card draws for white, whatever the theme.
      hostInputs.lightSurface = !bare;
      content = new cards::ChatMessageCardView(std::move(hostInputs));
    }
    // Built inside the column it goes into, so its style is handed down once.
    if (!content) content = buildTextContent(t, column_);
    column->addWidget(content);
    const auto* view = qobject_cast<richtext::ChatMarkdownAstView*>(content);
    if (!view) view = content->findChild<richtext::ChatMarkdownAstView*>();
    // A message with a card of its own never claims the full width. The Markdown view may be the
    // content itself or sit inside the selection wrapper, hence the two look-ups.
    fillsWidth_ = !card && view && view->hasBlockEmbeds();
    if (!card && s.tooLong()) {
      auto* expand = new QPushButton(i18n::tr(u"common_expand"));
      expand->setObjectName(QStringLiteral("chat_long_message_open_") + s.inputs().messageId);
      expand->setFlat(true);
      expand->setCursor(Qt::PointingHandCursor);
      QPixmap glyph(32, 32);
      glyph.setDevicePixelRatio(2);
      glyph.fill(Qt::transparent);
      {
        // The inner block ends this painter before the pixmap is copied into the icon; a pixmap
        // must not be copied while it is painted on.
        QPainter p(&glyph);
        core::paintIcon(p, QRectF(0, 0, 16, 16), theme::AppIcon::openInFull, 16, t.colors.primary);
      }
      expand->setIcon(QIcon(glyph));
      expand->setIconSize(QSize(16, 16));
      QPalette pal = expand->palette();
      pal.setColor(QPalette::ButtonText, t.colors.primary);
      expand->setPalette(pal);
      // A flat link in the primary colour, by the application's style sheet.
      expand->setProperty("messageExpand", true);
      connect(expand, &QPushButton::clicked, this, &MessageBubbleBody::openViewer);
      column->addWidget(expand, 0, Qt::AlignLeft);
      expand_ = expand;
    }
  }

  if (!attachments.isEmpty()) {
    // Without content no gap is needed: a quote above the grid has already added its own 8 pixels.
    if (s.hasContent()) column->addSpacing(8);
    column->addWidget(new MessageAttachmentList(attachments, true));
  }

  auto* boxLayout =
      box_->layout() ? static_cast<QVBoxLayout*>(box_->layout()) : new QVBoxLayout(box_);
  // setBadgeRoom works out the same padding and the two must agree. With a badge room of 10 at the
  // bottom, a framed box gets 12 + 10 = 22 there and a bare one 10.
  const int pad = bare ? 0 : 12;
  boxLayout->setContentsMargins(QMargins(pad, pad, pad, pad) + badgeRoom_);
  boxLayout->addWidget(column_);
  // Shown with the body when it is not on screen yet, so the column is polished once, in place.
  if (isVisible()) column_->show();
  applyMinimumBoxWidth();
}

void MessageBubbleBody::setBadgeRoom(QMargins room, int minimumBoxWidth) {
  // Taken before the early return below, as the width can change while the room stays the same.
  badgeBoxWidth_ = minimumBoxWidth;
  applyMinimumBoxWidth();
  if (room == badgeRoom_) return;
  badgeRoom_ = room;
  if (QLayout* layout = box_->layout()) {
    const int pad = box_->bare ? 0 : 12;
    layout->setContentsMargins(QMargins(pad, pad, pad, pad) + badgeRoom_);
  }
}

// Gives the Markdown view in a selection wrapper, its plain fallback, or a plain text view that is
// wrapped only once the message is final. Sets text_ and selection_ on the way; text_ stays null
// for the real Markdown view.
QWidget* MessageBubbleBody::buildTextContent(const theme::Theme& theme, QWidget* parent) {
  const MessageBodyState& s = *state_;
  const qreal scale = textScale();
  const QColor color = textColor();
  const bool selectable = s.selectionEnabled();
  // The callback can run after the state is gone, for instance while the body's children are
  // destroyed; the guarded pointer then makes it do nothing.
  QPointer<MessageBodyState> state(state_);
  auto cleared = [state] {
    if (state) state->selectionCleared();
  };
  QFont font = theme.font(theme.text.bodyMedium);
  // Rounded to whole pixels: a scale of 1.25 gives 17.5 and so 18. The Markdown view is handed the
  // scale itself.
  font.setPixelSize(qRound(14 * scale));

  if (s.renderAsMarkdown()) {
    const richtext::ChatMarkdownPreparedPtr& prepared = s.prepared();
    richtext::ChatMarkdownViewInputs in = richtext::ChatMarkdownViewInputs::of(*prepared);
    in.textColor = color;
    in.fontScale = scale;
    in.policy = MessageBodyState::renderPolicy();
    in.cardContext = in_.cardContext;
    in.cardContext.messageId = s.inputs().messageId;
    in.selectable = selectable;
    QWidget* view = nullptr;
    if (s.renderMode() == richtext::ChatMarkdownRenderMode::fallbackPlainText) {
      const richtext::ChatMarkdownStyleSheet sheet(color, theme, scale);
      auto* plain = new MarkdownPlainTextView(in.text, sheet, selectable, cleared);
      text_ = plain->textView();
      selection_ = plain->selection();
      view = plain;
    } else {
      // The factory captures in by reference and moves out of it, so it may run only once and
      // before this call returns.
      auto* wrapper = SelectableMessageText::wrapping(
          [&in](QWidget* parent) { return new richtext::ChatMarkdownView(std::move(in), parent); },
          selectable, cleared, parent);
      selection_ = wrapper;
      view = wrapper;
    }
    if (selection_) selection_->handContextMenuOn();
    watchPointer(view);
    return view;
  }
  auto* text = new MessageTextView(s.displayedText());
  text->setTextStyle(font, color, 1.42);
  text_ = text;
  if (!s.isFinal()) return text; // streaming: plain, not selectable
  auto* wrapper = new SelectableMessageText(text, selectable, cleared, parent);
  wrapper->handContextMenuOn();
  selection_ = wrapper;
  watchPointer(wrapper);
  return wrapper;
}

// Each descendant is watched because a press goes to the innermost widget first and may be
// accepted there. Widgets added later are not covered.
void MessageBubbleBody::watchPointer(QWidget* content) {
  content->installEventFilter(this);
  for (QWidget* child : content->findChildren<QWidget*>())
    child->installEventFilter(this);
}

bool MessageBubbleBody::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    // A press that a child passes on to its parent is one pointer-down, not two.
    const auto* press = static_cast<QMouseEvent*>(event);
    // A press stamped 5000 that is seen on the text and again on its wrapper counts once. The type
    // is in the pair, so a double click is told from a press.
    const std::pair<int, quint64> id{int(event->type()), press->timestamp()};
    if (id != lastPress_) {
      lastPress_ = id;
      state_->pointerDown(core::monotonicMs());
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Looks only in the present column, so selections in an old one awaiting deletion are left out.
QString MessageBubbleBody::selectedText() const {
  QStringList parts;
  if (selection_)
    if (const QString text = selection_->selectedText(); !text.isEmpty()) parts << text;
  // A card's texts keep selections of their own.
  if (column_)
    for (const cards::ChatCardSelectableText* text :
         column_->findChildren<cards::ChatCardSelectableText*>())
      if (text->hasSelectedText()) parts << text->selectedText();
  return parts.join(u'\n');
}

void MessageBubbleBody::openViewer() {
  if (!isVisible() || state_->fullText().isEmpty()) return;
  showLongMessageViewer(this, state_->fullText());
}

void MessageBubbleBody::setBoxMaximumWidth(int width) {
  if (box_->maximumWidth() != width) box_->setMaximumWidth(width);
  applyMinimumBoxWidth();
}

void MessageBubbleBody::applyMinimumBoxWidth() {
  // Until the window gives the box its widest, a block has no width to take.
  const bool capped = box_->maximumWidth() < QWIDGETSIZE_MAX;
  // With a cap of 800 and badges that need 120, a box with block embeds is held at 800 and any
  // other at 120 or more. The larger value is taken, so the badges fit even under a small cap.
  const int least =
      fillsWidth_ && capped ? std::max(badgeBoxWidth_, box_->maximumWidth()) : badgeBoxWidth_;
  if (box_->minimumWidth() != least) box_->setMinimumWidth(least);
}

void MessageBubbleBody::resizeEvent(QResizeEvent* event) {
  const QWidget* top = window();
  // A window 1000 wide allows a box of 800, however wide the body itself is.
  setBoxMaximumWidth(int(0.8 * (top ? top->width() : width())));
  QWidget::resizeEvent(event);
}

} // namespace yorb::chat
