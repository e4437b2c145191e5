/*
 * Draws the pairing card once, in the constructor: the header, the code in a panel, then the
 * instruction and the command if they have text. The only part that changes later is the label of
 * the copy button, which follow() rewrites when the state signals a change. Since the card's texts
 * are read just once and the card is not stored, a card with other texts needs a new view.
 */
#include "cards/ui/ChatAgentPairingCardView.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace yorb::cards {

namespace {
constexpr char32_t kPairingIcon = 0xEF6B;

QFont labelFont(qreal scale) {
  return cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing);
}
} // namespace

// A blank hint gives an empty line, which the constructor takes as the sign to leave the row out.
// A hint "  pair 42 " gives the translated label followed by ": pair 42".
QString ChatAgentPairingCardView::commandLine(const ChatAgentPairingCard& card) {
  const QString hint = text::trimmed(card.commandHint);
  if (hint.isEmpty()) return {};
  return i18n::tr(u"chat_message_card_agent_pairing_command") + QStringLiteral(": ") + hint;
}

ChatAgentPairingCardView::ChatAgentPairingCardView(const ChatAgentPairingCard& card, bool own,
                                                   qreal textScale,
                                                   QPointer<AgentPairingCardState> state,
                                                   QWidget* parent)
    : ChatCardStatusFrame(cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), own),
                          240, 360, parent),
      state_(std::move(state)) {
  setObjectName(QStringLiteral("chat_message_card_agent_pairing"));
  // The theme is taken from the parent, as in the base class call above, so the colours and the
  // accent come from the same source.
  const theme::Theme& t = cardThemeOf(parent);
  const qreal s = textScale;
  const QColor a = accent();
  // This local does not hide the text namespace: a name before :: is looked up among namespaces
  // and types only, so text::trimmed below still resolves.
  const QColor text = t.colors.onSurface;

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(kPairingIcon, a), 0, Qt::AlignVCenter);
  header->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_pairing_label"),
                                     labelFont(s), theme::withOpacity(a, 0.9), 1.2, 1),
                    1, Qt::AlignVCenter);
  if (state_) {
    copy_ = new QPushButton;
    copy_->setObjectName(QStringLiteral("chat_message_card_agent_pairing_copy"));
    copy_->setCursor(Qt::PointingHandCursor);
    copy_->setFont(cardFont(cardtext::kBody * s, 600));
    copy_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: "
                                        "none; padding: 4px 6px; }")
                             .arg(t.colors.primary.name()));
    // The connection lives as long as the view and the button. If the state is destroyed first,
    // the QPointer is null and a click does nothing.
    const QPointer<AgentPairingCardState> target = state_;
    connect(copy_, &QPushButton::clicked, this, [target] {
      if (target) target->copyPairingCode();
    });
    connect(state_, &ChatCardState::changed, this, &ChatAgentPairingCardView::follow);
    header->addWidget(copy_, 0, Qt::AlignVCenter);
    // Sets the first label, since the button is created without one and changed() may not come for
    // a while. copy_ must already be assigned, as follow() returns early without it.
    follow();
  }
  column()->addLayout(header);

  column()->addSpacing(10);
  column()->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_pairing_code"),
                                       labelFont(s), theme::withOpacity(text, 0.7), 1.2, 1));
  column()->addSpacing(6);
  auto* box = new ChatCardPanel(theme::withOpacity(t.colors.surface, 0.7),
                                theme::withOpacity(a, 0.3), 10, QMargins(12, 14, 12, 14));
  // Selectable, so the code can be copied by hand even when there is no copy button. Trimming
  // keeps stray spaces out of such a selection.
  auto* code = new ChatCardSelectableText(text::trimmed(card.pairingCode),
                                          cardFont(24 * s, 800, 1.5, true), text);
  code->setObjectName(QStringLiteral("chat_message_card_agent_pairing_code"));
  box->column()->addWidget(code);
  column()->addWidget(box);

  const QFont body = cardFont(cardtext::kBody * s);
  if (const QString instruction = text::trimmed(card.instructionText); !instruction.isEmpty()) {
    column()->addSpacing(8);
    auto* line = new ChatCardText(instruction, body, theme::withOpacity(text, 0.8),
                                  cardtext::kBodyLineHeight);
    line->setObjectName(QStringLiteral("chat_message_card_agent_pairing_instruction"));
    column()->addWidget(line);
  }
  if (const QString command = commandLine(card); !command.isEmpty()) {
    column()->addSpacing(8);
    auto* line = new ChatCardSelectableText(command, body, theme::withOpacity(text, 0.8));
    line->setObjectName(QStringLiteral("chat_message_card_agent_pairing_command"));
    column()->addWidget(line);
  }
}

void ChatAgentPairingCardView::follow() {
  // Both are needed: the button exists only if the view was built with a state, and that state may
  // have been destroyed since.
  if (!copy_ || !state_) return;
  const bool copied = state_->copied();
  // A check mark says the code is on the clipboard.
  copy_->setText(copied ? QStringLiteral("\u2713 ") +
                              i18n::tr(u"chat_message_card_agent_pairing_copied")
                        : i18n::tr(u"chat_message_card_agent_pairing_copy"));
}

} // namespace yorb::cards
