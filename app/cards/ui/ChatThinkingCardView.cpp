/*
 * Shows a reasoning text that folds, with the fold state held either by a shared service or by the
 * card itself. A tap reaches toggle(), which flips that state; the content is then rebuilt from
 * scratch, directly for a card on its own and through the property notifier for a card that
 * follows the service. Since each build makes new widgets, pointers taken from body() or hint()
 * are good only until the next one.
 */
#include "cards/ui/ChatThinkingCardView.h"

#include "cards/ChatCardStatusTables.h"
#include "cards/ui/ChatCardPieces.h"
#include "core/appearance/ChatThinkingCollapseService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {
constexpr int kMaxWidth = 360;
constexpr int kDurationMs = 160;
} // namespace

ChatThinkingCardView::ChatThinkingCardView(ChatThinkingCard card, qreal textScale, QWidget* parent)
    : ChatCardToggleView(cardThemeOf(parent).colors.primary, 0, kMaxWidth, kDurationMs, parent),
      card_(std::move(card)), scale_(textScale) {
  setObjectName(QStringLiteral("chat_message_card_thinking"));
  auto& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatThinkingCollapseService>()) {
    service_ = registry.find<core::ChatThinkingCollapseService>();
    // The notifier runs on later changes only, so the first build is done below. It is a member
    // and is removed with the card, so the captured this cannot be called after the card is gone.
    if (service_) notifier_ = service_->bindableCollapsed().addNotifier([this] { rebuild(true); });
  }
  // Comes last because buildContent() reads card_, scale_ and service_.
  rebuild(false);
}

// service_ is a QPointer, so if the service is destroyed first, the card falls back to its own
// flag.
bool ChatThinkingCardView::collapsed() const {
  return service_ ? service_->collapsed() : ownCollapsed_;
}

void ChatThinkingCardView::toggle() {
  if (service_) {
    // Every thinking card follows the flag, this one included.
    service_->setCollapsed(!service_->collapsed());
    // No rebuild here: the change of the flag triggers the notifier, and a second call would build
    // the content twice.
    return;
  }
  ownCollapsed_ = !ownCollapsed_;
  rebuild(true);
}

QWidget* ChatThinkingCardView::buildContent() {
  const theme::Theme& t = cardThemeOf(this);
  const QColor accent = this->accent();
  // Read once, so hint, chevron and text agree within one build.
  const bool folded = collapsed();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new ChatCardIconBadge(cardicons::kThinking, accent, 24, 14), 0,
                    Qt::AlignVCenter);
  header->addWidget(
      new ChatCardText(i18n::tr(u"chat_message_card_thinking_label"),
                       cardFont(cardtext::kLabel * scale_, 700, cardtext::kLabelLetterSpacing),
                       theme::withOpacity(accent, 0.9), 1.2, 1),
      1, Qt::AlignVCenter);
  hint_ = new ChatCardText(i18n::tr(folded ? u"chat_message_card_thinking_expand"
                                           : u"chat_message_card_thinking_collapse"),
                           cardFont(10.5 * scale_, 600), theme::withOpacity(accent, 0.85), 1.2, 1);
  // Maximum stops the hint from growing beyond its size hint; the label, with stretch 1, takes the
  // spare width.
  hint_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  header->addWidget(hint_, 0, Qt::AlignVCenter);
  header->addWidget(
      new ChatCardGlyph(folded ? cardicons::kChevronCollapsed : cardicons::kChevronExpanded,
                        theme::withOpacity(accent, 0.85), qRound(16 * scale_)),
      0, Qt::AlignVCenter);
  column->addLayout(header);

  const QString text = folded ? thinkingPreviewLine(card_.content) : text::trimmed(card_.content);
  // Cleared first, so a card with empty text does not keep a pointer to the body of the previous
  // build.
  body_ = nullptr;
  if (!text.isEmpty()) {
    column->addSpacing(8);
    body_ = new ChatCardText(text, cardFont(cardtext::kBody * scale_),
                             theme::withOpacity(t.colors.onSurface, 0.78), 1.5, folded ? 2 : 0);
    column->addWidget(body_);
  }
  // The whole card toggles.
  setTapTarget(content);
  return content;
}

} // namespace yorb::cards
