/*
 * Draws an agent's question card in one of two forms, a link to open or a list of questions with
 * options and text fields, and carries the answers to its state. follow() reacts to each state
 * change: it rebuilds the column when the fingerprint from phase() differs, and otherwise only
 * refreshes the countdown, field texts and chips. The text field is the meeting point for answers:
 * a tapped chip writes into it, and its textChanged signal leads through typed() to the state.
 * Without a state the card is read-only, with answers and expiry worked out from the card itself.
 */
#include "cards/ui/ChatAgentQuestionCardView.h"

#include "cards/ChatCardStatusTables.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/text/TextTrim.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

constexpr char32_t kQuestionIcon = 0xF815;
constexpr char32_t kTimerIcon = 0xF449;

QFont labelFont(qreal scale) {
  return cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing);
}

// Trims the options and drops blank ones: " Yes ", "" and "No" become "Yes" and "No". Drawing,
// matching and chip keys all use this list, so an option is spelled the same way in each of them.
QStringList cleanOptions(const QStringList& options) {
  QStringList out;
  for (const QString& o : options)
    if (const QString t = text::trimmed(o); !t.isEmpty()) out.append(t);
  return out;
}

// In a Qt style sheet min-height and max-height measure the content without the border, so the two
// 1 px edges are taken off: a height of 30 gives 28 + 2. HexArgb is needed for translucent
// colours, because plain name() drops the alpha.
QString buttonStyle(const theme::Theme& t, bool filled, int height) {
  const QColor disabled = theme::withOpacity(t.colors.onSurface, 0.38);
  return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                        "border-radius: 8px; padding: 0 12px; min-height: %4px; max-height: %4px; }"
                        "QPushButton:disabled { color: %5; border-color: %5; background: %6; }")
      .arg(filled ? t.colors.onPrimary.name() : t.colors.primary.name(),
           filled ? t.colors.primary.name() : QStringLiteral("transparent"),
           t.colors.primary.name(), QString::number(height - 2), disabled.name(QColor::HexArgb),
           filled ? theme::withOpacity(t.colors.onSurface, 0.10).name(QColor::HexArgb)
                  : QStringLiteral("transparent"));
}

// The text colour and the background show whether a chip is checked, so syncChips() needs to set
// nothing but the checked flag. With its border a chip is 26 + 2 = 28 px high.
QString chipStyle(const theme::Theme& t, const QColor& accent) {
  const QColor disabled = theme::withOpacity(t.colors.onSurface, 0.38);
  return QStringLiteral(
             "QPushButton { color: %1; background: transparent; border: 1px solid %2; "
             "border-radius: 13px; padding: 0 12px; min-height: 26px; max-height: 26px; }"
             "QPushButton:checked { color: %3; background: %4; border-color: %3; }"
             "QPushButton:disabled { color: %5; border-color: %5; }")
      .arg(t.colors.onSurface.name(),
           theme::withOpacity(t.colors.onSurface, 0.3).name(QColor::HexArgb), accent.name(),
           theme::withOpacity(accent, 0.16).name(QColor::HexArgb), disabled.name(QColor::HexArgb));
}

} // namespace

// The result follows the order of the options, not of the taps: options A, B, C with C and then A
// selected give "A, C". Selected entries that are not among the options are left out.
QString ChatAgentQuestionCardView::joinSelected(const QStringList& options,
                                                const QStringList& selected) {
  QStringList ordered;
  for (const QString& option : cleanOptions(options))
    if (selected.contains(option)) ordered.append(option);
  return ordered.join(QStringLiteral(", "));
}

// The way back from a typed list to a selection. With options A and B, the text "B, x, A, B" gives
// B, A: unknown parts are ignored and repeats count once. The match is exact, including case.
QStringList ChatAgentQuestionCardView::selectedFromTyped(const QStringList& options,
                                                         const QString& typed) {
  const QStringList known = cleanOptions(options);
  QStringList selected;
  for (const QString& part : text::trimmed(typed).split(u','))
    if (const QString p = text::trimmed(part); known.contains(p) && !selected.contains(p))
      selected.append(p);
  return selected;
}

// Eight hex digits, the first four bytes of the hash, stand for the option, so the key is plain
// ASCII whatever the option contains. The index keeps the same option in two questions apart.
// rebuild() stores chips under this key and syncChips() computes it again to find them.
QString ChatAgentQuestionCardView::chipKey(qint64 index, const QString& option) {
  // A stable hash, the same in every run.
  const QByteArray hash =
      QCryptographicHash::hash(option.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
  return QStringLiteral("chat_message_card_agent_question_option_") + QString::number(index) +
         u'_' + QString::fromLatin1(hash);
}

ChatAgentQuestionCardView::ChatAgentQuestionCardView(const ChatAgentQuestionCard& card, bool own,
                                                     qreal textScale,
                                                     QPointer<AgentQuestionCardState> state,
                                                     QWidget* parent)
    : ChatCardStatusFrame(cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), own),
                          240, 360, parent),
      card_(card), scale_(textScale), state_(std::move(state)) {
  setObjectName(QStringLiteral("chat_message_card_agent_question"));
  releaseFocusOnTouchOutside(this);
  if (state_) connect(state_, &ChatCardState::changed, this, &ChatAgentQuestionCardView::follow);
  // Performs the first build, because shownPhase_ is empty and phase() is not.
  follow();
}

QList<QPushButton*> ChatAgentQuestionCardView::buttons() const {
  return buttons_;
}

AgentQuestionCardValues ChatAgentQuestionCardView::values() const {
  if (state_) return state_->values();
  // Without a state the clock is read here at each call, so expiry is judged at the moment of
  // asking.
  return AgentQuestionCardValues::of(card_, {}, QDateTime::currentMSecsSinceEpoch());
}

QString ChatAgentQuestionCardView::phase() const {
  const AgentQuestionCardValues v = values();
  // The remaining time enters only as the urgent flag. The ticking countdown therefore changes the
  // label in place, and a rebuild comes when the flag flips and the row needs its other colour.
  QStringList parts{
      QString::number(v.isLocked),
      QString::number(v.hasAnswer),
      QString::number(v.isInteractive),
      QString::number(v.showPending),
      QString::number(v.isExpired),
      v.answerSummary,
      QString::number(v.remainingMs > 0 && isAgentQuestionCountdownUrgent(v.remainingMs))};
  if (v.linkedStatus)
    parts << v.linkedStatus->status << v.linkedStatus->summary << v.linkedStatus->detailText;
  if (state_) parts << state_->errorText() << QString::number(state_->submitting());
  // The card itself: a changed question builds the fields anew.
  parts << card_.requestId << card_.mode << card_.message << card_.url << card_.footerText;
  // The options are joined with a separator of their own, so moving a piece of text from one
  // option to the next, or splitting one option in two, still changes the fingerprint.
  for (const ChatAgentQuestion& q : card_.questions)
    parts << QString::number(q.index) << q.header << q.prompt << q.options.join(u'\x1f')
          << QString::number(q.multiSelect);
  return parts.join(u'\x1e');
}

void ChatAgentQuestionCardView::follow() {
  // The copy is what the view draws from, so the questions remain available if the state is
  // destroyed first.
  if (state_) card_ = state_->card();
  const QString now = phase();
  if (now != shownPhase_) {
    shownPhase_ = now;
    rebuild();
    return;
  }
  const AgentQuestionCardValues v = values();
  // countdown_ is null when the card has no countdown row or when the row already says expired.
  if (countdown_ && v.remainingMs > 0)
    countdown_->setText(
        i18n::tr(u"chat_message_card_agent_question_countdown",
                 {{QStringLiteral("time"), agentQuestionCountdownText(v.remainingMs)}}));
  // Answers set by the state (a quick reply) reach the fields.
  writing_ = true;
  // Fields that already match are skipped, because setPlainText would move the cursor of someone
  // typing. writing_ stops typed() from sending the text back; a state change from there could
  // lead to a rebuild that clears inputs_ in the middle of this loop.
  for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
    if (state_ && it.value()->toPlainText() != state_->answer(it.key()))
      it.value()->setPlainText(state_->answer(it.key()));
  writing_ = false;
  syncChips();
}

// Forgets the widgets before the column is cleared, so no map or pointer refers to a widget that
// is gone. With inputs_ empty, eventFilter() also ignores a focus-out from an old field.
void ChatAgentQuestionCardView::clearContent() {
  inputs_.clear();
  chips_.clear();
  buttons_.clear();
  countdown_ = nullptr;
  clearColumn();
}

void ChatAgentQuestionCardView::rebuild() {
  // Focus and cursor of the field being typed in survive the rebuild.
  qint64 focusedIndex = -1;
  int cursor = 0;
  for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
    if (it.value()->hasFocus()) {
      focusedIndex = it.key();
      cursor = it.value()->textCursor().position();
    }
  clearContent();

  const theme::Theme& t = cardThemeOf(this);
  const qreal s = scale_;
  const QColor a = accent();
  const QColor text = t.colors.onSurface;
  const QColor error = t.colors.error;
  const QFont body = cardFont(cardtext::kBody * s);
  const AgentQuestionCardValues v = values();
  // Remembered at build time, so the open button can later tell a card made without a state from
  // one whose state has since been destroyed.
  const bool acting = bool(state_);
  // interactive decides whether answer controls are built at all, while locked leaves built fields
  // and buttons visible but disabled.
  const bool interactive = acting && v.isInteractive;
  const bool locked = v.isLocked;
  const int buttonHeight = qRound(30 * s);
  const auto addText = [&](const QString& value, const QFont& font, const QColor& color,
                           const char* name = nullptr) {
    auto* label = new ChatCardText(value, font, color, cardtext::kBodyLineHeight);
    if (name) label->setObjectName(QLatin1String(name));
    column()->addSpacing(8);
    column()->addWidget(label);
    return label;
  };
  // Puts every button it makes into buttons_, which buttons() hands out in the order of creation.
  // Chips are made separately and are not in that list.
  const auto makeButton = [&](const QString& label, const QString& key, bool filled) {
    auto* button = new QPushButton(label);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(cardFont(cardtext::kBody * s, 600));
    button->setStyleSheet(buttonStyle(t, filled, buttonHeight));
    button->setEnabled(!locked);
    buttons_.append(button);
    return button;
  };

  // Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(kQuestionIcon, a), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(3);
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_question_label"),
                                    labelFont(s), theme::withOpacity(a, 0.9), 1.2, 1));
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_question_request_id") +
                                        QStringLiteral(": ") + card_.requestId,
                                    cardFont(cardtext::kLabel * s), theme::withOpacity(text, 0.7),
                                    1.3));
  header->addLayout(names, 1);
  column()->addLayout(header);

  // The click handlers capture this QPointer, so they do nothing with a state that has been
  // destroyed before the view.
  const QPointer<AgentQuestionCardState> state = state_;
  if (card_.isUrlMode()) {
    if (const QString m = text::trimmed(card_.message); !m.isEmpty()) addText(m, body, text);
    column()->addSpacing(8);
    auto* box = new ChatCardPanel(theme::withOpacity(t.colors.surface, 0.7),
                                  theme::withOpacity(text, 0.14), 8, QMargins(10, 8, 10, 8));
    box->column()->addWidget(new ChatCardSelectableText(
        text::trimmed(card_.url), cardFont(cardtext::kBody * s, 400, 0, true), text));
    column()->addWidget(box);
    auto* row = new ChatCardFlowRow(8, 8);
    const QString openLabel = text::isBlank(card_.openUrlLabel)
                                  ? i18n::tr(u"chat_message_card_agent_question_open_url")
                                  : text::trimmed(card_.openUrlLabel);
    QPushButton* open =
        makeButton(openLabel, QStringLiteral("chat_message_card_agent_question_open_url"), false);
    // A card that cannot answer still opens its page, through the same link check.
    const QString url = text::trimmed(card_.url);
    // The three cases are a live state, which opens the link itself, a card built without one,
    // which opens it directly, and a state that has gone, where the click is ignored.
    connect(open, &QPushButton::clicked, this, [state, acting, url] {
      if (state)
        state->openUrl();
      else if (!acting)
        core::openLinkWithSafetyCheck(url);
    });
    row->addWidget(open);
    if (interactive) {
      QPushButton* done =
          makeButton(i18n::tr(u"common_done"),
                     QStringLiteral("chat_message_card_agent_question_complete"), true);
      connect(done, &QPushButton::clicked, this, [state] {
        if (state) state->acceptUrl();
      });
      QPushButton* cancel =
          makeButton(i18n::tr(u"common_cancel"),
                     QStringLiteral("chat_message_card_agent_question_cancel"), false);
      connect(cancel, &QPushButton::clicked, this, [state] {
        if (state) state->cancelUrl();
      });
      row->addWidget(done);
      row->addWidget(cancel);
    }
    column()->addSpacing(10);
    column()->addWidget(row);
  } else {
    for (const ChatAgentQuestion& q : card_.questions) {
      column()->addSpacing(10);
      column()->addWidget(new ChatCardText(QString::number(q.index) + QStringLiteral(". ") +
                                               text::trimmed(q.header),
                                           labelFont(s), theme::withOpacity(text, 0.8), 1.2));
      if (const QString prompt = text::trimmed(q.prompt); !prompt.isEmpty()) {
        column()->addSpacing(4);
        column()->addWidget(new ChatCardText(prompt, body, text, cardtext::kBodyLineHeight));
      }
      const QStringList options = cleanOptions(q.options);
      if (!options.isEmpty()) {
        auto* chips = new ChatCardFlowRow(6, 6);
        // When answers cannot be changed, the options are drawn as plain pills. They are not
        // entered in chips_, so syncChips() passes over them.
        const bool tappable = interactive && !locked;
        for (const QString& option : options) {
          if (!tappable) {
            chips->addWidget(makeCardPill(option, cardFont(cardtext::kBody * s), text,
                                          theme::withOpacity(text, 0.06),
                                          theme::withOpacity(text, 0.18), QMargins(10, 4, 10, 4)));
            continue;
          }
          auto* chip = new QPushButton(option);
          chip->setObjectName(chipKey(q.index, option));
          // A click flips the mark of a checkable button by itself. tapChip() ends with
          // syncChips(), which sets the mark again from the state, so the two cannot drift apart.
          chip->setCheckable(true);
          chip->setCursor(Qt::PointingHandCursor);
          chip->setFont(cardFont(cardtext::kBody * s));
          chip->setStyleSheet(chipStyle(t, a));
          // The field tells the selection; a tap goes through it.
          connect(chip, &QPushButton::clicked, this, [this, q, option] { tapChip(q, option); });
          chips_.insert(chip->objectName(), chip);
          chips->addWidget(chip);
        }
        column()->addSpacing(6);
        column()->addWidget(chips);
      }
      if (q.multiSelect) {
        column()->addSpacing(4);
        column()->addWidget(
            new ChatCardText(i18n::tr(u"chat_message_card_agent_question_multi_hint"),
                             cardFont(cardtext::kLabel * s), theme::withOpacity(text, 0.6), 1.3));
      }
      if (interactive) {
        auto* input = new QPlainTextEdit;
        input->setObjectName(QStringLiteral("chat_message_card_agent_question_input_") +
                             QString::number(q.index));
        input->setProperty("chatCardElementKey", AgentQuestionCardState::inputKeyFor(q.index));
        input->setPlaceholderText(i18n::tr(u"chat_message_card_agent_question_input_hint",
                                           {{QStringLiteral("index"), QString::number(q.index)}}));
        input->setFont(body);
        input->setTabChangesFocus(true);
        input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Filled before textChanged is connected, so the stored answer is not reported as typed.
        // For the same reason typed() does not size the field here, and fitInput() is called
        // directly below.
        input->setPlainText(state_->answer(q.index));
        input->setEnabled(!locked);
        input->setStyleSheet(
            QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 2px 4px; }")
                .arg(text.name(), theme::withOpacity(t.colors.surface, 0.8).name(QColor::HexArgb),
                     theme::withOpacity(text, 0.2).name(QColor::HexArgb)));
        input->installEventFilter(this);
        // The question is copied into the handler because follow() replaces card_ on a state
        // change, and a reference into the old list would dangle.
        connect(input, &QPlainTextEdit::textChanged, this, [this, q] { typed(q); });
        inputs_.insert(q.index, input);
        column()->addSpacing(6);
        column()->addWidget(input);
        fitInput(input);
      }
    }
  }

  if (v.hasAnswer) {
    addText(i18n::tr(u"chat_message_card_agent_question_answered",
                     {{QStringLiteral("answer"), v.answerSummary}}),
            cardFont(cardtext::kBody * s, 600), text, "chat_message_card_agent_question_answered");
  }
  if (v.supportsQuickReply && interactive) {
    addText(i18n::tr(u"chat_message_card_agent_question_quick_reply"), labelFont(s),
            theme::withOpacity(text, 0.7));
    auto* row = new ChatCardFlowRow(6, 6);
    // constFirst() requires a non-empty list, so this relies on supportsQuickReply being set only
    // for a card that has a question.
    for (const QString& option : cleanOptions(card_.questions.constFirst().options)) {
      QPushButton* b = makeButton(
          option, QStringLiteral("chat_message_card_agent_question_option_") + option, true);
      connect(b, &QPushButton::clicked, this, [state, option] {
        if (state) state->submitQuickReply(option);
      });
      row->addWidget(b);
    }
    column()->addSpacing(6);
    column()->addWidget(row);
  }
  if (!card_.isUrlMode() && !card_.questions.isEmpty() && interactive) {
    QPushButton* submit =
        makeButton(i18n::tr(u"chat_message_card_agent_question_submit"),
                   QStringLiteral("chat_message_card_agent_question_submit"), true);
    if (state_->submitting()) {
      // The added rule comes last and overrides the left padding of the first one. The circle
      // spans x = 9 to 25, so 30 px of padding keeps the label clear of it.
      submit->setStyleSheet(submit->styleSheet() +
                            QStringLiteral("QPushButton { padding-left: 30px; }"));
      auto* circle = new ChatCardProgressCircle(theme::withOpacity(text, 0.5), 16, submit);
      circle->move(9, (buttonHeight - 16) / 2);
    }
    connect(submit, &QPushButton::clicked, this, [state] {
      if (state) state->submitAnswers();
    });
    auto* row = new QHBoxLayout;
    row->addWidget(submit);
    row->addStretch(1);
    column()->addSpacing(10);
    column()->addLayout(row);
  }
  // Tests v.isInteractive rather than the local interactive, so a card without a state still shows
  // its deadline.
  if (card_.expiresAt > 0 && v.isInteractive && !v.hasAnswer) {
    const bool urgent = v.isExpired || isAgentQuestionCountdownUrgent(v.remainingMs);
    const QColor color = urgent ? error : theme::withOpacity(text, 0.8);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new ChatCardGlyph(kTimerIcon, color, qRound(14 * s)), 0, Qt::AlignVCenter);
    countdown_ = new QLabel(v.isExpired ? i18n::tr(u"chat_message_card_agent_question_expired")
                                        : i18n::tr(u"chat_message_card_agent_question_countdown",
                                                   {{QStringLiteral("time"),
                                                     agentQuestionCountdownText(v.remainingMs)}}));
    countdown_->setObjectName(v.isExpired
                                  ? QStringLiteral("chat_message_card_agent_question_expired")
                                  : QStringLiteral("chat_message_card_agent_question_countdown"));
    countdown_->setFont(cardFont(cardtext::kBody * s, 600));
    QPalette pal = countdown_->palette();
    pal.setColor(QPalette::WindowText, color);
    countdown_->setPalette(pal);
    row->addWidget(countdown_, 1);
    column()->addSpacing(8);
    column()->addLayout(row);
    // The expired label stays as it is: with the pointer dropped, follow() cannot write a
    // remaining time over it.
    if (v.isExpired) countdown_ = nullptr;
  }
  addInteractionResultBanners(
      column(), v.showPending, i18n::tr(u"chat_message_card_agent_question_submitting"),
      v.linkedStatus, s, a, QStringLiteral("chat_message_card_agent_question_result"), this);
  if (const QString footer = text::trimmed(card_.footerText); !footer.isEmpty())
    addText(footer, cardFont(cardtext::kLabel * s), theme::withOpacity(text, 0.6));
  if (state_ && !state_->errorText().isEmpty())
    addText(state_->errorText(), body, error, "chat_message_card_agent_question_submit_error");

  // New chips start unchecked, so their marks are set from the state once all of them exist.
  syncChips();
  // With no focused field the index is -1 and the lookup gives null. The old cursor is limited to
  // the last valid position: characterCount() counts the closing paragraph mark, so the text "Yes"
  // has a count of 4 and 3 is its end.
  if (QPlainTextEdit* input = inputs_.value(focusedIndex); input && input->isEnabled()) {
    input->setFocus();
    QTextCursor c = input->textCursor();
    c.setPosition(qMin(cursor, input->document()->characterCount() - 1));
    input->setTextCursor(c);
  }
}

// Toggles one option. For a single choice the option replaces the answer, and a tap on the present
// answer empties it: from "Yes", tapping "No" gives "No" and tapping "Yes" gives an empty text.
// For several choices the text is made anew from the selection, in option order.
void ChatAgentQuestionCardView::tapChip(const ChatAgentQuestion& q, const QString& option) {
  if (!state_) return;
  QPlainTextEdit* input = inputs_.value(q.index);
  const QString current = text::trimmed(state_->answer(q.index));
  QString next;
  if (q.multiSelect) {
    QStringList selected = state_->selectedOptions(q.index);
    if (selected.contains(option))
      selected.removeAll(option);
    else
      selected.append(option);
    state_->setSelectedOptions(q.index, selected);
    next = joinSelected(q.options, selected);
  } else {
    next = current == option ? QString() : option;
  }
  if (input) {
    // writing_ is not set here, so textChanged runs typed(), which stores the answer as if the
    // user had entered it. Only a question without a field needs setAnswer() called directly.
    input->setPlainText(next);
    input->moveCursor(QTextCursor::End);
  } else {
    state_->setAnswer(q.index, next);
  }
  syncChips();
}

void ChatAgentQuestionCardView::typed(const ChatAgentQuestion& q) {
  QPlainTextEdit* input = inputs_.value(q.index);
  if (!input || !state_) return;
  // Comes before the writing_ test, because a text written by follow() also needs the right
  // height.
  fitInput(input);
  if (writing_) return;
  const QString value = input->toPlainText();
  // The selection is read back from the text, so deleting an option by hand unchecks its chip as
  // well. It goes in first, so once the answer is set both describe the same field content.
  if (q.multiSelect) state_->setSelectedOptions(q.index, selectedFromTyped(q.options, value));
  state_->setAnswer(q.index, value);
}

// Marks each chip from the state: by the selected list for several choices, by equality with the
// trimmed answer for one. setChecked() does not emit clicked, so this does not lead back into
// tapChip().
void ChatAgentQuestionCardView::syncChips() {
  if (!state_) return;
  for (const ChatAgentQuestion& q : card_.questions) {
    const QString answer = text::trimmed(state_->answer(q.index));
    const QStringList selected = state_->selectedOptions(q.index);
    for (const QString& option : cleanOptions(q.options))
      if (QPushButton* chip = chips_.value(chipKey(q.index, option)))
        chip->setChecked(q.multiSelect ? selected.contains(option) : answer == option);
  }
}

void ChatAgentQuestionCardView::fitInput(QPlainTextEdit* input) {
  // One to four lines, growing with the text.
  const int lines = qBound(1, input->document()->lineCount(), 4);
  const int line = QFontMetrics(input->font()).lineSpacing();
  input->setFixedHeight(lines * line + 14);
}

bool ChatAgentQuestionCardView::eventFilter(QObject* watched, QEvent* event) {
  // Finds the question by its field, since one filter serves all the fields. The event is passed
  // on to the base class in every case, so the field handles its focus as usual.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it)
      if (it.value() == watched && state_)
        state_->setInputFocused(it.key(), event->type() == QEvent::FocusIn);
  return ChatCardStatusFrame::eventFilter(watched, event);
}

} // namespace yorb::cards
