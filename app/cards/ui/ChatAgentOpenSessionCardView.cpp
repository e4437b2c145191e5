/*
 * Draws the open-session card and carries edits and clicks to its state. The state's changed()
 * signal leads to follow(), which compares a text fingerprint from phase() with the last one
 * drawn: a difference rebuilds the whole column, otherwise at most the field's text is updated.
 * Edits go the other way, from the field's textChanged to setDirectory(), and writing_ marks the
 * view's own writes so they are not taken for typing. The field and button pointers are valid for
 * the current build only, and are null when that build has no such widget.
 */
#include "cards/ui/ChatAgentOpenSessionCardView.h"

#include "cards/AgentStatusText.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

constexpr char32_t kFolderIcon = 0xE2C8;

QFont labelFont(qreal scale) {
  return cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing);
}

} // namespace

ChatAgentOpenSessionCardView::ChatAgentOpenSessionCardView(const ChatAgentOpenSessionCard& card,
                                                           bool own, qreal textScale,
                                                           QPointer<OpenSessionCardState> state,
                                                           QWidget* parent)
    : ChatCardStatusFrame(cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), own),
                          240, 360, parent),
      card_(card), scale_(textScale), state_(std::move(state)) {
  setObjectName(QStringLiteral("chat_message_card_agent_open_session"));
  releaseFocusOnTouchOutside(this);
  if (state_) {
    setProperty("chatCardElementKey", state_->rootElementKey());
    connect(state_, &ChatCardState::changed, this, &ChatAgentOpenSessionCardView::follow);
  }
  // Does the first build: shownPhase_ is still empty, while phase() contains separators even if
  // its parts are empty.
  follow();
}

// Without a state the values come from the card alone, with an empty local record, so no submit is
// pending on this side.
OpenSessionCardValues ChatAgentOpenSessionCardView::values() const {
  if (state_) return state_->values();
  return OpenSessionCardValues::of(card_, {});
}

// Everything that decides which widgets exist or what they say has to be part of this string, or a
// change to it would not be drawn. The directory text is left out on purpose of typing: including
// it would rebuild the field at each keystroke.
QString ChatAgentOpenSessionCardView::phase() const {
  const OpenSessionCardValues v = values();
  QStringList parts{v.submittedPath, QString::number(v.showInput), QString::number(v.showPending),
                    card_.summaryText, card_.detailText};
  if (v.linkedStatus)
    parts << v.linkedStatus->status << v.linkedStatus->summary << v.linkedStatus->detailText;
  if (state_)
    parts << state_->errorText() << QString::number(state_->submitting())
          << QString::number(state_->browsing()) << QString::number(state_->hasBrowse());
  // The separator keeps neighbouring parts apart: "ab" followed by "" and "a" followed by "b"
  // would otherwise give the same string.
  return parts.join(u'\x1e');
}

void ChatAgentOpenSessionCardView::follow() {
  // The copy lets the card keep its texts when the state is destroyed before the view and the
  // QPointer turns null.
  if (state_) card_ = state_->card();
  const QString now = phase();
  if (now != shownPhase_) {
    shownPhase_ = now;
    rebuild();
    return;
  }
  // A picked directory reaches the field.
  if (input_ && state_ && input_->toPlainText() != state_->directory()) {
    writing_ = true;
    // Reached only when the texts differ. After typing they are already equal, so the cursor stays
    // where the user has it; setPlainText puts it at the start, hence the move to the end.
    input_->setPlainText(state_->directory());
    input_->moveCursor(QTextCursor::End);
    writing_ = false;
  }
}

void ChatAgentOpenSessionCardView::rebuild() {
  const bool hadFocus = input_ && input_->hasFocus();
  const int cursor = input_ ? input_->textCursor().position() : 0;
  // The pointers are cleared before the old widgets go. eventFilter() compares against input_, so
  // a focus-out sent by the old field during teardown does not reach the state.
  input_ = nullptr;
  browse_ = nullptr;
  submit_ = nullptr;
  clearColumn();

  const theme::Theme& t = cardThemeOf(this);
  const qreal s = scale_;
  const QColor a = accent();
  const QColor text = t.colors.onSurface;
  const QFont body = cardFont(cardtext::kBody * s);
  const OpenSessionCardValues v = values();

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(kFolderIcon, a), 0, Qt::AlignVCenter);
  header->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_open_session_label"),
                                     labelFont(s), theme::withOpacity(a, 0.9), 1.2, 1),
                    1, Qt::AlignVCenter);
  column()->addLayout(header);
  const auto addText = [&](const QString& value, const QFont& font, const QColor& color,
                           const char* name = nullptr) {
    auto* label = new ChatCardText(value, font, color, cardtext::kBodyLineHeight);
    if (name) label->setObjectName(QLatin1String(name));
    column()->addSpacing(8);
    column()->addWidget(label);
  };
  if (const QString summary = text::trimmed(card_.summaryText); !summary.isEmpty())
    addText(translateAgentStatusText(summary), body, text);
  if (const QString detail = text::trimmed(card_.detailText); !detail.isEmpty())
    addText(translateAgentStatusText(detail), body, theme::withOpacity(text, 0.8));

  // There are three cases: the field with its buttons, the submitted path when no input is due,
  // and neither when input is due but there is no state to receive it.
  if (v.showInput && state_) {
    const bool submitting = state_->submitting();
    const bool browsing = state_->browsing();
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    input_ = new QPlainTextEdit;
    input_->setObjectName(QStringLiteral("chat_message_card_agent_open_session_input"));
    input_->setProperty("chatCardElementKey", state_->inputElementKey());
    input_->setPlaceholderText(i18n::tr(u"chat_message_card_agent_open_session_input_hint"));
    input_->setFont(cardFont(cardtext::kBody * s, 400, 0, true));
    // Tab moves on to the next control instead of putting a tab character into the path.
    input_->setTabChangesFocus(true);
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setPlainText(state_->directory());
    input_->setEnabled(!submitting);
    const int line = QFontMetrics(input_->font()).lineSpacing();
    // Room for two lines of text plus 14 px for padding and border: a line spacing of 18 gives 50
    // px.
    input_->setFixedHeight(2 * line + 14);
    input_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                       "border-radius: 8px; padding: 2px 4px; }")
            .arg(text.name(), theme::withOpacity(t.colors.surface, 0.8).name(QColor::HexArgb),
                 theme::withOpacity(text, 0.2).name(QColor::HexArgb)));
    input_->installEventFilter(this);
    const QPointer<OpenSessionCardState> state = state_;
    // Connected after the first setPlainText, so filling a new field is not reported as typing.
    // The state is captured as a QPointer because the connection belongs to the view and may
    // outlive the state.
    connect(input_, &QPlainTextEdit::textChanged, this, [this, state] {
      if (!writing_ && state && input_) state->setDirectory(input_->toPlainText());
    });
    row->addWidget(input_, 1);
    if (state_->hasBrowse()) {
      browse_ = new QPushButton;
      browse_->setObjectName(QStringLiteral("chat_message_card_agent_open_session_browse"));
      browse_->setToolTip(i18n::tr(u"chat_message_card_agent_open_session_browse"));
      browse_->setCursor(Qt::PointingHandCursor);
      browse_->setFixedSize(32, 32);
      // Browsing blocks a second browse but leaves the field and the submit button usable;
      // submitting disables all three.
      browse_->setEnabled(!submitting && !browsing);
      browse_->setStyleSheet(
          QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; "
                         "background: transparent; }")
              .arg(theme::withOpacity(a, 0.4).name(QColor::HexArgb)));
      if (browsing) {
        auto* circle = new ChatCardProgressCircle(a, 16, browse_);
        // Centres the 16 px circle in the 32 px button: (32 - 16) / 2 = 8. The 18 px glyph below
        // gets 7 in the same way.
        circle->move(8, 8);
      } else {
        auto* glyph = new ChatCardGlyph(kFolderIcon, a, 18, browse_);
        // The glyph lies on top of the button and would otherwise receive the mouse press meant
        // for it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->setGeometry(7, 7, 18, 18);
      }
      connect(browse_, &QPushButton::clicked, this, [state] {
        if (state) state->browseDirectory();
      });
      row->addWidget(browse_, 0, Qt::AlignTop);
    }
    column()->addSpacing(10);
    column()->addLayout(row);

    // The button has no border, so this is its full height. At scale 1.25 it is 40 px, which puts
    // the 16 px circle below at y = 12.
    const int height = qRound(32 * s);
    submit_ = new QPushButton(submitting
                                  ? i18n::tr(u"chat_message_card_agent_open_session_submit_loading")
                                  : i18n::tr(u"chat_message_card_agent_open_session_submit"));
    submit_->setObjectName(QStringLiteral("chat_message_card_agent_open_session_submit"));
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setFont(cardFont(cardtext::kBody * s, 600));
    submit_->setEnabled(!submitting);
    submit_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; "
                       "min-height: %3px; max-height: %3px; }"
                       "QPushButton:disabled { color: %4; background: %5; }")
            .arg(t.colors.onPrimary.name(), t.colors.primary.name(), QString::number(height),
                 theme::withOpacity(text, 0.5).name(QColor::HexArgb),
                 theme::withOpacity(text, 0.1).name(QColor::HexArgb)));
    if (submitting) {
      auto* circle = new ChatCardProgressCircle(theme::withOpacity(text, 0.5), 16, submit_);
      circle->move(10, (height - 16) / 2);
    }
    connect(submit_, &QPushButton::clicked, this, [state] {
      if (state) state->submitDirectory();
    });
    column()->addSpacing(8);
    column()->addWidget(submit_);
    if (!state_->errorText().isEmpty())
      addText(state_->errorText(), body, t.colors.error,
              "chat_message_card_agent_open_session_submit_error");
  } else if (!v.showInput) {
    addText(i18n::tr(u"chat_message_card_agent_open_session_submitted",
                     {{QStringLiteral("path"), v.submittedPath}}),
            cardFont(cardtext::kBody * s, 600), text,
            "chat_message_card_agent_open_session_submitted");
  }
  addInteractionResultBanners(
      column(), v.showPending, i18n::tr(u"chat_message_card_agent_open_session_submit_loading"),
      v.linkedStatus, s, a, QStringLiteral("chat_message_card_agent_open_session_result"), this);

  // A disabled field cannot take focus, so a rebuild for a running submit leaves it alone.
  // characterCount() includes the final paragraph mark, hence the - 1: an old cursor at 9 in a new
  // text "/srv" (count 5) is placed at 4, its end.
  if (input_ && hadFocus && input_->isEnabled()) {
    input_->setFocus();
    QTextCursor c = input_->textCursor();
    c.setPosition(qMin(cursor, input_->document()->characterCount() - 1));
    input_->setTextCursor(c);
  }
}

// Only watches: the event is passed on to the base class in either case, so the field still
// handles its own focus change.
bool ChatAgentOpenSessionCardView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && state_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    state_->setInputFocused(event->type() == QEvent::FocusIn);
  return ChatCardStatusFrame::eventFilter(watched, event);
}

} // namespace yorb::cards
