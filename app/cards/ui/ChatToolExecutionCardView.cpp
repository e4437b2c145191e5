/*
 * Builds the cards for one tool call and for a run of them, both as folding views that recreate
 * their content on every toggle. The constructor stores the card and does the first build; a tap
 * on the target set by buildContent() leads to toggle(), which flips expanded_ and rebuilds. Parts
 * that belong to one state exist only in that state, so each build resets their pointers before
 * deciding what to create. Both cards share one header helper, and the group card depends on the
 * order of its items.
 */
#include "cards/ui/ChatToolExecutionCardView.h"

#include "cards/ChatCardStatusTables.h"
#include "cards/ui/ChatCardPieces.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

constexpr int kMinWidth = 220;
constexpr int kMaxWidth = 360;

// Takes the parent because it runs in the base initialiser, before the card is a widget with a
// theme of its own.
QColor defaultAccent(QWidget* parent, bool own) {
  return cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), own);
}

// The icon tile, the label and, where the card folds, the hint with its chevron.
QHBoxLayout* headerRow(const QColor& accent, qreal scale, QStringView labelKey, QStringView hintKey,
                       bool expanded, ChatCardText** hint) {
  // The item order is relied on elsewhere: 0 is the icon, 1 the label and 2 the stretch, and the
  // group card inserts its count at 2.
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new ChatCardIconBadge(cardicons::kTool, accent, 24, 14), 0, Qt::AlignVCenter);
  header->addWidget(
      new ChatCardText(i18n::tr(labelKey),
                       cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing),
                       theme::withOpacity(accent, 0.9), 1.2, 1),
      0, Qt::AlignVCenter);
  header->addStretch(1);
  // With an empty key neither hint nor chevron is made and *hint is left untouched, so the caller
  // must set it to null beforehand.
  if (!hintKey.isEmpty()) {
    *hint = new ChatCardText(i18n::tr(hintKey), cardFont(10.5 * scale, 600),
                             theme::withOpacity(accent, 0.85), 1.2, 1);
    (*hint)->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    header->addWidget(*hint, 0, Qt::AlignVCenter);
    // The glyph size is rounded to whole pixels: a scale of 1.1 gives 17.6 and so 18.
    header->addWidget(
        new ChatCardGlyph(expanded ? cardicons::kChevronExpanded : cardicons::kChevronCollapsed,
                          theme::withOpacity(accent, 0.85), qRound(16 * scale)),
        0, Qt::AlignVCenter);
  }
  return header;
}

} // namespace

ChatToolExecutionCardView::ChatToolExecutionCardView(ChatToolExecutionCard card, bool own,
                                                     qreal textScale, QWidget* parent)
    : ChatCardToggleView(defaultAccent(parent, own), kMinWidth, kMaxWidth, 160, parent),
      card_(std::move(card)), scale_(textScale) {
  setObjectName(QStringLiteral("chat_message_card_tool_execution"));
  // Called after card_ and scale_ are set, because buildContent() reads both.
  rebuild(false);
}

void ChatToolExecutionCardView::toggle() {
  // A card without details has nothing to unfold, so its state stays collapsed and no rebuild is
  // spent on it.
  if (!toolHasDetails(card_)) return;
  expanded_ = !expanded_;
  rebuild(true);
}

QWidget* ChatToolExecutionCardView::buildContent() {
  const theme::Theme& t = cardThemeOf(this);
  const bool hasDetails = toolHasDetails(card_);
  // Combines both conditions once, so hint, chevron, summary and details cannot disagree about the
  // state.
  const bool open = hasDetails && expanded_;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(0);
  // Header and summary are the one tap target of a card with details.
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("chat_message_card_tool_execution_toggle"));
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(8);
  // headerRow() writes hint_ only for a card with details, so without this reset the pointer would
  // keep its old value.
  hint_ = nullptr;
  topColumn->addLayout(headerRow(accent(), scale_, u"chat_message_card_tool_execution_label",
                                 hasDetails ? (open ? u"chat_message_card_tool_execution_collapse"
                                                    : u"chat_message_card_tool_execution_expand")
                                            : QStringView(),
                                 open, &hint_));
  // Made in both states, even from an empty text, so summary() is not null after the constructor.
  // Only the last argument differs, 2 while folded and 0 while open.
  summary_ = new ChatCardText(text::trimmed(card_.summaryText), cardFont(12.5 * scale_, 600),
                              t.colors.onSurface, 1.35, open ? 0 : 2);
  topColumn->addWidget(summary_);
  column->addWidget(top);
  details_ = nullptr;
  if (open) {
    const QString details = text::trimmed(card_.detailText);
    // Decided on the trimmed text, the same one that is shown. At a scale of 1.5 the font is 18
    // when monospaced and 16.5 otherwise.
    const bool mono = toolDetailsMonospace(details);
    column->addSpacing(8);
    details_ = new ChatCardLabeledBlock(i18n::tr(u"chat_message_card_tool_execution_details"),
                                        details, cardFont((mono ? 12 : 11) * scale_, 400, 0, mono),
                                        theme::withOpacity(t.colors.onSurface, 0.78), 1.45, this);
    // Added to the outer column and not to top, so the details lie outside the tap target and a
    // press on them does not fold the card.
    column->addWidget(details_);
  }
  // Set again on every build because top is a new widget each time; null leaves a card without
  // details with no target.
  setTapTarget(hasDetails ? top : nullptr);
  return content;
}

ChatToolExecutionGroupCardView::ChatToolExecutionGroupCardView(ChatToolExecutionGroupCard card,
                                                               bool own, qreal textScale,
                                                               QWidget* parent)
    : ChatCardToggleView(defaultAccent(parent, own), 0, kMaxWidth, 200, parent),
      card_(std::move(card)), scale_(textScale) {
  setObjectName(QStringLiteral("chat_message_card_tool_execution_group"));
  rebuild(false);
}

// Unlike the single card it flips without a test, so a group with no children can be opened too.
void ChatToolExecutionGroupCardView::toggle() {
  expanded_ = !expanded_;
  rebuild(true);
}

QWidget* ChatToolExecutionGroupCardView::buildContent() {
  const theme::Theme& t = cardThemeOf(this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(0);
  auto* top = new QWidget;
  top->setObjectName(QStringLiteral("chat_message_card_tool_execution_group_toggle"));
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(8);
  // Kept local since this card has no accessor for its hint; the header layout still holds the
  // widget.
  ChatCardText* hint = nullptr;
  QHBoxLayout* header = headerRow(accent(), scale_, u"chat_message_card_tool_execution_group_label",
                                  expanded_ ? u"chat_message_card_tool_execution_group_hide_all"
                                            : u"chat_message_card_tool_execution_group_show_all",
                                  expanded_, &hint);
  count_ = new ChatCardCountBadge(int(card_.children.size()),
                                  cardFont(cardtext::kCaption * scale_, 700), accent());
  // Index 2 places the badge right after the label and pushes the stretch to 3, which keeps the
  // count at the left and the hint at the right.
  header->insertWidget(2, count_, 0, Qt::AlignVCenter);
  topColumn->addLayout(header);
  last_ = nullptr;
  list_ = nullptr;
  // The collapsed line sits inside top and is part of the tap target, while the expanded list goes
  // below it and is not.
  if (!expanded_) {
    last_ = new ChatCardText(toolGroupCollapsedSummary(card_), cardFont(12.5 * scale_, 600),
                             t.colors.onSurface, 1.35, 2);
    topColumn->addWidget(last_);
  }
  column->addWidget(top);
  if (expanded_) {
    column->addSpacing(8);
    // Built only while expanded, so a folded group makes no widgets for its children.
    list_ = new ChatCardNumberedList(card_.children, scale_, this);
    column->addWidget(list_);
  }
  setTapTarget(top);
  return content;
}

} // namespace yorb::cards
