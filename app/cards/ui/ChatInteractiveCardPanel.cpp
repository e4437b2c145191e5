/*
 * Builds one column of labels and controls from a card record, then turns a button press into one
 * bound action and shows its result. The constructor lays the column out top to bottom, so
 * details, buttons, countdown and status appear in the order they are created. A press goes to the
 * card's state when there is one, and otherwise straight to submit(). State changes come back
 * through followState(). The flag done_ is shared by all of these: once it is set, submit()
 * refuses further actions, while setBusy() only greys the controls.
 */
#include "cards/ui/ChatInteractiveCardPanel.h"

#include "cards/AgentPairingCardState.h"
#include "cards/AgentQuestionCardState.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/OpenSessionCardState.h"
#include "cards/OpenSessionLink.h"
#include "cards/ui/ChatCardPieces.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

constexpr int kCardWidth = 320;
constexpr int kCardMinWidth = 260;

// The button text of a decision word; a word without its own text shows as it is.
QString decisionLabel(const QString& word) {
  // The comparison is exact and case-sensitive, so "allow-rule:7" or "Allow" falls through to the
  // last return and appears untranslated on the button.
  if (word == u"allow") return i18n::tr(u"chat_message_card_exec_approval_decision_allow");
  if (word == u"deny") return i18n::tr(u"chat_message_card_exec_approval_decision_deny");
  if (word == u"allow-always")
    return i18n::tr(u"chat_message_card_exec_approval_decision_allow_always");
  return word;
}

} // namespace

// in_ is declared before scale_, so it is already filled when scale_ reads from it. The body must
// use in_ as well, because inputs has been moved from by then. The column layout has to be
// installed before addDetail() and buildActions(), which reach it through layout().
ChatInteractiveCardPanel::ChatInteractiveCardPanel(Inputs inputs, QWidget* parent)
    : QFrame(parent), in_(std::move(inputs)), scale_(in_.textScale) {
  const theme::Theme& t = cardThemeOf(parent);
  const ChatMessageCard& card_ = in_.card;
  text_ = t.colors.onSurface;
  muted_ = theme::withOpacity(text_, 0.64);
  fill_ = theme::withOpacity(text_, 0.04);
  border_ = theme::withOpacity(text_, 0.14);
  accent_ = t.colors.primary;
  error_ = t.colors.error;
  setObjectName(QStringLiteral("chat_message_card"));
  setAttribute(Qt::WA_TranslucentBackground);
  // The minimum follows the text scale both ways, but the maximum never drops below the unscaled
  // width. At scale 1.5 the range is 390 to 480 pixels, at 0.8 it is 208 to 320.
  setMinimumWidth(qRound(kCardMinWidth * scale_));
  setMaximumWidth(qRound(kCardWidth * qMax<qreal>(1, scale_)));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

  // A card outside a chat without an action is neither actionable nor read-only: it gets no
  // controls and no note either.
  actionable_ = bool(in_.action);
  readOnly_ = in_.inChat && !actionable_;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(t.spacing.m, t.spacing.m - 2, t.spacing.m, t.spacing.m - 2);
  column->setSpacing(t.spacing.xs + 2);
  auto* title = new QLabel(card_.summaryLabel());
  title->setObjectName(QStringLiteral("chat_message_card_title"));
  title->setWordWrap(true);
  QFont titleFont = t.font(t.text.titleSmall);
  titleFont.setPixelSize(qRound(14 * scale_));
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  QPalette pal = title->palette();
  pal.setColor(QPalette::WindowText, text_);
  title->setPalette(pal);
  column->addWidget(title);

  if (const auto* approval = card_.as<ChatExecApprovalCard>()) {
    // Host and directory share one line. Trimming removes the separator when one of them is empty,
    // so host "build" with no directory gives "build" and not "build" with two trailing spaces.
    if (!approval->host.isEmpty() || !approval->cwd.isEmpty())
      addDetail(QStringList{approval->host, approval->cwd}.join(u"  ").trimmed());
    if (!approval->warningText.isEmpty()) addDetail(approval->warningText);
  } else if (const auto* question = card_.as<ChatAgentQuestionCard>()) {
    if (!question->message.isEmpty()) addDetail(question->message);
    // A question without a prompt is represented by its header, and addDetail() drops the line if
    // that is blank too.
    for (const ChatAgentQuestion& q : question->questions)
      addDetail(q.prompt.isEmpty() ? q.header : q.prompt);
  } else if (const auto* open = card_.as<ChatAgentOpenSessionCard>()) {
    // A detail text equal to the summary text is left out, so the card does not say the same thing
    // twice.
    if (!open->detailText.isEmpty() && open->detailText != open->summaryText)
      addDetail(open->detailText);
  } else if (const auto* pairing = card_.as<ChatAgentPairingCard>()) {
    if (!pairing->instructionText.isEmpty()) addDetail(pairing->instructionText);
    if (!pairing->commandHint.isEmpty()) addDetail(pairing->commandHint);
  }

  // The buttons must exist before the answered check further down, since setBusy() can only
  // disable what is already in buttons_.
  if (actionable_) buildActions();
  if (readOnly_) {
    auto* note = new QLabel(i18n::tr(u"chat_message_card_read_only_note"));
    note->setObjectName(QStringLiteral("chat_message_card_read_only"));
    note->setWordWrap(true);
    QFont small = t.font(t.text.bodySmall);
    small.setPixelSize(qRound(12 * scale_));
    small.setItalic(true);
    note->setFont(small);
    QPalette np = note->palette();
    np.setColor(QPalette::WindowText, muted_);
    note->setPalette(np);
    column->addWidget(note);
  }
  // The label exists only for an approval whose state can tell the remaining time. It starts
  // hidden, and followState() decides when it shows; everywhere else countdown_ stays null.
  if (card_.as<ChatExecApprovalCard>() && qobject_cast<ExecApprovalCardState*>(in_.state)) {
    countdown_ = new QLabel;
    countdown_->setObjectName(QStringLiteral("chat_message_card_countdown"));
    QFont countdownFont = t.font(t.text.bodySmall);
    countdownFont.setPixelSize(qRound(12 * scale_));
    countdown_->setFont(countdownFont);
    QPalette cp = countdown_->palette();
    cp.setColor(QPalette::WindowText, muted_);
    countdown_->setPalette(cp);
    countdown_->hide();
    column->addWidget(countdown_);
  }
  // Created for every card, even one without controls, because followState() and showStatus() use
  // status_ without a null check. It has to come before the first call of either.
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("chat_message_card_status"));
  status_->setWordWrap(true);
  QFont statusFont = t.font(t.text.bodySmall);
  statusFont.setPixelSize(qRound(12 * scale_));
  status_->setFont(statusFont);
  status_->hide();
  column->addWidget(status_);

  // An approval answered here, or resolved as the list's later messages tell, takes no answer.
  if (const auto* approval = card_.as<ChatExecApprovalCard>(); approval && actionable_) {
    // The resolved summary wins over the plain submitted text. A summary of "  Denied " shows as
    // "Denied", while a blank one, or an approval that was only submitted, shows the general text.
    const bool resolved = approval->resolvedStatus.has_value();
    if (resolved || in_.alreadySubmitted) {
      done_ = true;
      setBusy(true);
      const QString summary =
          resolved ? text::trimmed(approval->resolvedStatus->summary) : QString();
      showStatus(summary.isEmpty() ? i18n::tr(u"chat_message_card_action_submitted") : summary,
                 false);
    }
  }
  if (in_.state) {
    // The signal reports later changes only, so the direct call after it brings in what the state
    // already holds, such as a running countdown or an approval that has expired.
    connect(in_.state, &ChatCardState::changed, this, &ChatInteractiveCardPanel::followState);
    followState();
  }
}

// Picks the handler by the state's actual type. A state of another kind, or one deleted in the
// meantime (the QPointer is then null and every cast fails), falls through to submit() with the
// button's own value.
void ChatInteractiveCardPanel::press(const QString& value) {
  ChatCardState* state = in_.state.data();
  if (auto* approval = qobject_cast<ExecApprovalCardState*>(state)) {
    // Deny and allow-always ask first; the state runs the action through submit().
    if (!done_) approval->chooseDecision(value);
    return;
  }
  if (auto* question = qobject_cast<AgentQuestionCardState*>(state)) {
    // The card is used without a null check, so an AgentQuestionCardState must always be paired
    // with a question card.
    const auto* card = in_.card.as<ChatAgentQuestionCard>();
    if (card->isUrlMode()) {
      // The values are those buildActions() gave the buttons: the fixed word for opening, the
      // accept link for done. Whatever is left can only be the cancel button.
      if (value == u"open_url")
        question->openUrl();
      else if (value == card->acceptUri().text())
        question->acceptUrl();
      else
        question->cancelUrl();
    } else {
      // The button carries its reply link; the state builds it again from the option.
      for (const QString& option : card->questions.constFirst().options)
        if (card->quickReplyUri(option).text() == value) {
          question->submitQuickReply(option);
          break;
        }
    }
    return;
  }
  if (auto* open = qobject_cast<OpenSessionCardState*>(state)) {
    open->submitDirectory();
    return;
  }
  if (auto* pairing = qobject_cast<AgentPairingCardState*>(state)) {
    pairing->copyPairingCode();
    return;
  }
  submit(value);
}

// What the state tells that the panel shows: the approval's countdown and expiry, and the errors
// the state found before anything was sent.
void ChatInteractiveCardPanel::followState() {
  ChatCardState* state = in_.state.data();
  if (auto* approval = qobject_cast<ExecApprovalCardState*>(state)) {
    // No value means that there is no time to show, and the countdown is hidden. A resolved
    // approval hides it too, even if time is left. With 42 seconds remaining the text ends in ":
    // 42s".
    const auto remaining = approval->remainingSeconds();
    const bool resolved = approval->card().resolvedStatus.has_value();
    if (countdown_) {
      countdown_->setVisible(remaining.has_value() && !resolved);
      if (remaining)
        countdown_->setText(approval->isExpired()
                                ? i18n::tr(u"chat_message_card_exec_approval_expired")
                                : i18n::tr(u"chat_message_card_exec_approval_expires_in") +
                                      QStringLiteral(": ") + QString::number(*remaining) + u's');
    }
    // Expiry locks the card for good. The check of done_ makes this happen once, however often the
    // state reports a change, and leaves an already answered card alone.
    if (approval->isExpired() && !done_) {
      done_ = true;
      setBusy(true);
    }
    return;
  }
  if (auto* pairing = qobject_cast<AgentPairingCardState*>(state)) {
    if (pairing->copied()) showStatus(i18n::tr(u"chat_message_card_agent_pairing_copied"), false);
    return;
  }
  QString error;
  if (auto* question = qobject_cast<AgentQuestionCardState*>(state))
    error = question->errorText();
  else if (auto* open = qobject_cast<OpenSessionCardState*>(state))
    error = open->errorText();
  // A status that is on screen stays there, so an error from the state does not overwrite the
  // outcome of a submitted action.
  if (!error.isEmpty() && !status_->isVisible()) showStatus(error, true);
}

// Tells the state when the directory field gains or loses focus. The filter is installed only when
// there is such a state, and the event is passed on, so the field still handles its own focus.
bool ChatInteractiveCardPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == directory_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    if (auto* open = qobject_cast<OpenSessionCardState*>(in_.state.data()))
      open->setInputFocused(event->type() == QEvent::FocusIn);
  return QFrame::eventFilter(watched, event);
}

void ChatInteractiveCardPanel::addDetail(const QString& text) {
  if (text::isBlank(text)) return;
  const theme::Theme& t = cardThemeOf(this);
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont font = t.font(t.text.bodySmall);
  font.setPixelSize(qRound(13 * scale_));
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, muted_);
  label->setPalette(pal);
  static_cast<QVBoxLayout*>(layout())->addWidget(label);
}

// The value is what a press hands on: a decision word, a reply link or a fixed word. It is empty
// for the open-session button, whose text is worked out at the time of the press.
void ChatInteractiveCardPanel::addButton(const QString& label, const QString& value, bool primary) {
  // The row is found by its object name and created with the first button, so a card without
  // buttons gets no empty row. Changing the name in one place only would start a new row for each
  // button.
  auto* row = findChild<QHBoxLayout*>(QStringLiteral("chat_message_card_actions"));
  if (!row) {
    row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("chat_message_card_actions"));
    row->setSpacing(cardThemeOf(this).spacing.s);
    // Buttons keep their own width, from the left.
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
  }
  auto* button = new QPushButton(label);
  button->setObjectName(QStringLiteral("chat_message_card_action"));
  button->setProperty("actionValue", value);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = button->font();
  font.setPixelSize(qRound(13 * scale_));
  button->setFont(font);
  const QColor fg = primary ? cardThemeOf(this).colors.onPrimary : accent_;
  const QColor bg = primary ? accent_ : Qt::transparent;
  // The height goes in the style sheet: it would override a fixed height set here.
  const int inner = qRound(30 * scale_) - 2;
  // The style sheet height covers the content without the border, so two pixels are taken off for
  // the one-pixel border above and below: at scale 1 it is 28 plus 2, making 30. The fill and text
  // colors keep their alpha through HexArgb, which the transparent background of a secondary
  // button needs.
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid "
                                       "%3; border-radius: 8px; padding: 0 12px; min-height: %5px; "
                                       "max-height: %5px; }"
                                       "QPushButton:disabled { color: %4; border-color: %4; "
                                       "background: transparent; }")
                            .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb), accent_.name(),
                                 theme::withOpacity(text_, 0.3).name(QColor::HexArgb),
                                 QString::number(inner)));
  // The directory of an open-session card is read when the button is pressed.
  connect(button, &QPushButton::clicked, this, [this, value] {
    // Checked at press time and not when the button is built, so a state that has gone away since
    // then leads to the direct path below.
    if (in_.state) {
      press(value);
      return;
    }
    QString text = value;
    if (const auto* open = in_.card.as<ChatAgentOpenSessionCard>()) {
      const CardBuildResult link =
          openSessionUriForCard(*open, directory_ ? directory_->text() : QString());
      if (!link.ok()) {
        showStatus(i18n::tr(u"chat_message_card_agent_status_text_choose_valid_folder"), true);
        return;
      }
      text = link.text();
    }
    submit(text);
  });
  // The stretch is always the last item, so inserting just before it keeps the buttons in the
  // order they were added: the first goes to index 0, the second to index 1.
  row->insertWidget(row->count() - 1, button);
  buttons_.append(button);
}

// Called only when an action is bound. Some buttons depend on a matching state as well, because
// their effect happens there and not through the action.
void ChatInteractiveCardPanel::buildActions() {
  const ChatMessageCard& card_ = in_.card;
  if (const auto* approval = card_.as<ChatExecApprovalCard>()) {
    for (const QString& word : approval->allowedDecisions)
      addButton(decisionLabel(word), word, word == approval->allowedDecisions.first());
  } else if (const auto* question = card_.as<ChatAgentQuestionCard>()) {
    if (question->isUrlMode()) {
      // Opening the page sends nothing; only a state can do it.
      if (!text::isBlank(question->url) && qobject_cast<AgentQuestionCardState*>(in_.state))
        addButton(text::isBlank(question->openUrlLabel)
                      ? i18n::tr(u"chat_message_card_agent_question_open_url")
                      : text::trimmed(question->openUrlLabel),
                  QStringLiteral("open_url"), false);
      // A link that cannot be built leaves its button out, so no press can send an empty or broken
      // reply. The same holds for cancel and for the quick answers.
      if (const CardBuildResult accept = question->acceptUri(); accept.ok())
        addButton(i18n::tr(u"chat_message_card_agent_question_done"), accept.text(), true);
      if (const CardBuildResult cancel = question->cancelUri(); cancel.ok())
        addButton(i18n::tr(u"common_cancel"), cancel.text(), false);
    } else if (question->supportsQuickReply()) {
      for (const QString& option : question->questions.first().options)
        if (const CardBuildResult reply = question->quickReplyUri(option); reply.ok())
          addButton(option, reply.text(), false);
    }
  } else if (const auto* open = card_.as<ChatAgentOpenSessionCard>()) {
    auto* state = qobject_cast<OpenSessionCardState*>(in_.state.data());
    // The state keeps what was typed across a rebuilt view.
    directory_ = new QLineEdit(state ? state->directory() : open->initialCwd);
    if (state) {
      // Connected after the field got its first text, so filling it does not write back to the
      // state. From here on each edit goes to the state, which is where a press takes the
      // directory from.
      connect(directory_, &QLineEdit::textChanged, state, &OpenSessionCardState::setDirectory);
      directory_->installEventFilter(this);
      // The chat keeps the focused field in view by these keys.
      setProperty("chatCardElementKey", state->rootElementKey());
      directory_->setProperty("chatCardElementKey", state->inputElementKey());
    }
    directory_->setObjectName(QStringLiteral("chat_message_card_directory"));
    directory_->setPlaceholderText(i18n::tr(u"chat_message_card_agent_status_text_choose_folder"));
    static_cast<QVBoxLayout*>(layout())->addWidget(directory_);
    addButton(i18n::tr(u"chat_message_card_agent_open_session_use"), QString(), true);
  } else if (card_.as<ChatCallOwnerCard>()) {
    addButton(i18n::tr(u"chat_message_card_call_owner_accept"), QStringLiteral("accept"), true);
  } else if (const auto* pairing = card_.as<ChatAgentPairingCard>();
             pairing && !text::isBlank(pairing->pairingCode) &&
             qobject_cast<AgentPairingCardState*>(in_.state)) {
    // With a pairing state press() copies the code and never looks at this value, and nothing is
    // sent.
    addButton(i18n::tr(u"chat_message_card_agent_pairing_copy"), QStringLiteral("copy"), true);
  }
}

// The value is taken by copy because a coroutine outlives the call that started it; a reference
// could dangle after the first suspension.
core::Task<ChatMessageCardActionResult> ChatInteractiveCardPanel::submit(QString value) {
  co_await core::bindTo(this);
  if (!actionable_ || done_) co_return ChatMessageCardActionResult::ignored();
  // done_ stays false while the action is running, so until the result arrives it is the disabled
  // buttons that hold back a second press. The old status is hidden so that an earlier failure
  // does not look like the result of this try.
  setBusy(true);
  status_->hide();
  auto perform = in_.action(std::move(value));
  const ChatMessageCardActionResult result = co_await std::move(perform);
  switch (result.status) {
  case ChatMessageCardActionStatus::submitted:
    done_ = true;
    showStatus(i18n::tr(u"chat_message_card_action_submitted"), false);
    break;
  case ChatMessageCardActionStatus::failed:
    // done_ is left false, so the user can try again with the same buttons.
    setBusy(false);
    showStatus(result.message.isEmpty() ? i18n::tr(u"chat_message_card_action_failed")
                                        : result.message,
               true);
    break;
  case ChatMessageCardActionStatus::ignored: {
    // An approval already answered stays answered; anything else may be tried again.
    done_ = in_.card.as<ChatExecApprovalCard>() && in_.answeredNow && in_.answeredNow();
    if (done_)
      showStatus(i18n::tr(u"chat_message_card_action_submitted"), false);
    else
      setBusy(false);
    break;
  }
  }
  co_return result;
}

// Serves both the short lock while an action runs and the lasting one after an answer or expiry.
// It does not touch done_, so callers that mean the lasting lock set that themselves.
void ChatInteractiveCardPanel::setBusy(bool busy) {
  for (QPushButton* button : buttons_)
    button->setEnabled(!busy);
  if (directory_) directory_->setEnabled(!busy);
}

void ChatInteractiveCardPanel::showStatus(const QString& text, bool error) {
  QPalette pal = status_->palette();
  pal.setColor(QPalette::WindowText, error ? error_ : muted_);
  status_->setPalette(pal);
  status_->setText(text);
  status_->show();
}

// The widget has a translucent background, so the fill and the border come only from here.
void ChatInteractiveCardPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = cardThemeOf(this).radii.card;
  // A one-pixel pen is centered on its path. Moving the path in by half a pixel makes the line
  // cover whole pixels and keeps it inside the widget, where it would otherwise be cut in half and
  // blurred.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(border_, 1));
  p.setBrush(fill_);
  p.drawRoundedRect(r, radius, radius);
  if (actionable_) {
    // An acting card carries an accent edge, so it reads apart from a read-only one.
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.setClipPath(clip);
    // The strip is a plain rectangle three pixels wide; the clip set before it rounds its corners
    // to match the card. It is drawn last and so covers the left border.
    p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), accent_);
  }
}

} // namespace yorb::cards
