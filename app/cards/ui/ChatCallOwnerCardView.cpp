/*
 * Lays out a request for a voice call as one row in a tinted status frame: icon badge, request
 * sentence and, when the caller passes a callback, an answer button. The row is built once in the
 * constructor from the card's values, and a click goes straight to the callback.
 */
#include "cards/ui/ChatCallOwnerCardView.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace yorb::cards {

namespace {
constexpr char32_t kCallIcon = 0xE0B0;
} // namespace

// The trimmed name decides the sentence: " Writer " is inserted as "Writer", while a name of
// spaces alone counts as none and gives the nameless request.
QString ChatCallOwnerCardView::requestText(const ChatCallOwnerCard& card) {
  // The agent's name comes from the card as it is; only the words around it are ours.
  const QString name = text::trimmed(card.agentName);
  if (name.isEmpty()) return i18n::tr(u"chat_message_card_call_owner_request");
  return i18n::tr(u"chat_message_card_call_owner_request_named", {{QStringLiteral("name"), name}});
}

ChatCallOwnerCardView::ChatCallOwnerCardView(const ChatCallOwnerCard& card, bool own,
                                             qreal textScale, std::function<void()> accept,
                                             QWidget* parent)
    : ChatCardStatusFrame(cardThemeOf(parent).colors.primary, 220, 360, parent) {
  Q_UNUSED(own);
  setObjectName(QStringLiteral("chat_message_card_call_owner"));
  const theme::Theme& t = cardThemeOf(parent);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(new ChatCardIconBadge(kCallIcon, accent(), 30, 16), 0, Qt::AlignVCenter);
  auto* text = new ChatCardText(requestText(card), cardFont(cardtext::kTitle * textScale, 600),
                                t.colors.onSurface, 1.3);
  text->setObjectName(QStringLiteral("chat_message_card_call_owner_text"));
  // Only the text stretches: it takes the width the badge and the button leave.
  row->addWidget(text, 1, Qt::AlignVCenter);
  if (accept) {
    accept_ = new QPushButton(i18n::tr(u"chat_message_card_call_owner_accept"));
    accept_->setObjectName(QStringLiteral("chat_message_card_call_owner_accept"));
    accept_->setCursor(Qt::PointingHandCursor);
    accept_->setFont(cardFont(cardtext::kTitle * textScale, 600));
    accept_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; "
                       "padding: 6px 14px; }")
            .arg(t.colors.onPrimary.name(), t.colors.primary.name()));
    // The lambda holds its own copy of the callback, since the parameter is gone when the click
    // comes.
    connect(accept_, &QPushButton::clicked, this, [accept] { accept(); });
    row->addWidget(accept_, 0, Qt::AlignVCenter);
  }
  column()->addLayout(row);
}

} // namespace yorb::cards
