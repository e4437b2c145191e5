/*
 * Shows a command waiting for approval: a header with a status chip, the command, pills with its
 * details, then either the decision buttons or boxes telling the outcome. rebuild() draws it all,
 * at construction and again on each changed signal of the state object; it copies the state's card
 * into in_.card, then either rewrites the expiry label alone or empties the frame and fills it
 * anew. A click hands its decision word to the state, whose next signal brings the card up to
 * date. Without a state the card only displays its inputs, and its buttons stay disabled.
 */
#include "cards/ui/ChatExecApprovalCardView.h"

#include "cards/ChatCardStatusTables.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

const QColor kBlue700(0x19, 0x76, 0xD2);

QFont labelFont(qreal scale) {
  return cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing);
}

QColor onSurface(const QWidget* w, qreal opacity = 1.0) {
  return theme::withOpacity(cardThemeOf(w).colors.onSurface, opacity);
}

// The text and colour of a status word.
std::pair<QString, QColor> statusLook(const QString& word, const theme::Theme& t) {
  // Surrounding blanks are ignored, but the comparison below is exact, case included.
  const QString w = text::trimmed(word);
  const QColor error = t.colors.error;
  if (w == u"approval-expired") return {i18n::tr(u"chat_message_card_exec_status_expired"), error};
  if (w == u"approval-forwarded")
    return {i18n::tr(u"chat_message_card_exec_status_forwarded"), kBlue700};
  if (w == u"approval-unavailable")
    return {i18n::tr(u"chat_message_card_exec_status_unavailable"), error};
  if (w == u"resolved-allow-once")
    return {i18n::tr(u"chat_message_card_exec_status_resolved_allow_once"), cardcolors::kSuccess};
  if (w == u"resolved-allow-always")
    return {i18n::tr(u"chat_message_card_exec_status_resolved_allow_always"), cardcolors::kSuccess};
  if (w == u"resolved-allow-rule")
    return {i18n::tr(u"chat_message_card_exec_status_resolved_allow_rule"), cardcolors::kSuccess};
  if (w == u"resolved-deny")
    return {i18n::tr(u"chat_message_card_exec_status_resolved_deny"), error};
  if (w == u"running")
    return {i18n::tr(u"chat_message_card_exec_status_running"), cardcolors::kRunning};
  if (w == u"finished")
    return {i18n::tr(u"chat_message_card_exec_status_finished"), cardcolors::kSuccess};
  if (w == u"denied") return {i18n::tr(u"chat_message_card_exec_status_denied"), error};
  // An unknown word is shown as it stands instead of being dropped, so a new status still gets a
  // chip.
  return {w, t.colors.primary};
}

// The line a resolved decision gives in the result box; empty for any other word.
QString decisionText(const QString& word) {
  const QString w = text::trimmed(word);
  if (w == u"allow") return i18n::tr(u"chat_message_card_exec_approval_allow");
  if (w == u"allow-once") return i18n::tr(u"chat_message_card_exec_status_resolved_allow_once");
  if (w == u"allow-always") return i18n::tr(u"chat_message_card_exec_status_resolved_allow_always");
  if (w == u"allow-rule") return i18n::tr(u"chat_message_card_exec_status_resolved_allow_rule");
  if (w == u"deny") return i18n::tr(u"chat_message_card_exec_status_resolved_deny");
  // The caller adds no line for an empty text.
  return {};
}

// A pill whose text can change in place (the expiry counts down without a rebuild).
ChatCardPanel* pill(const QString& text, const QFont& font, const QColor& color, QLabel** label) {
  // The negative radius rounds the ends fully. The panel has no parent until the caller puts it in
  // a layout.
  auto* panel =
      new ChatCardPanel(theme::withOpacity(color, 0.12), Qt::transparent, -1, QMargins(8, 3, 8, 3));
  auto* l = new QLabel(text);
  l->setFont(font);
  // Host, node and cwd values end up here; as plain text, any markup in them is shown literally
  // and not rendered.
  l->setTextFormat(Qt::PlainText);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  panel->column()->addWidget(l);
  panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // Only a caller that rewrites the text later asks for the label. The pointer is good no longer
  // than the panel, so clearContent() resets the stored one.
  if (label) *label = l;
  return panel;
}

} // namespace

// The accent is worked out from the parent's theme, as this widget does not exist yet when its
// base is built. The base comes before in_ in initialization order, so inputs.own is read before
// inputs is moved from.
ChatExecApprovalCardView::ChatExecApprovalCardView(Inputs inputs, QWidget* parent)
    : ChatCardStatusFrame(
          cardAccentColor(ChatCardAccentRole::standard, cardThemeOf(parent), inputs.own), 240, 360,
          parent),
      in_(std::move(inputs)) {
  setObjectName(QStringLiteral("chat_message_card_exec_approval"));
  if (in_.state) {
    in_.card = in_.state->card();
    connect(in_.state, &ChatCardState::changed, this, &ChatExecApprovalCardView::rebuild);
  }
  rebuild();
}

// Reads the number out of a rule word: "allow-rule:12" gives 12, while "allow-rule:",
// "allow-rule:-1" and a number too large for 64 bits give nothing.
std::optional<qint64> ChatExecApprovalCardView::ruleNumber(const QString& word) {
  static const QRegularExpression rule(QStringLiteral("^allow-rule:(\\d+)$"));
  const QRegularExpressionMatch m = rule.match(text::trimmed(word));
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = m.captured(1).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// Gives the object name of a decision's button, such as the one ending in allow_rule_3 for
// "allow-rule:3". An empty result also serves as the filter for unknown words: addDecisionButton()
// makes no button for them.
QString ChatExecApprovalCardView::buttonKey(const QString& word) {
  const QString w = text::trimmed(word);
  if (w == u"allow") return QStringLiteral("chat_message_card_exec_approval_allow");
  if (w == u"allow-once") return QStringLiteral("chat_message_card_exec_approval_allow_once");
  if (w == u"allow-always") return QStringLiteral("chat_message_card_exec_approval_allow_always");
  if (w == u"deny") return QStringLiteral("chat_message_card_exec_approval_deny");
  if (const auto n = ruleNumber(w))
    return QStringLiteral("chat_message_card_exec_approval_allow_rule_") + QString::number(*n);
  return {};
}

// Whole seconds until expiry, never negative on the paths without a state, or nothing when no
// expiry is known. Milliseconds are rounded up: with 1500 left, (1500 + 999) / 1000 gives 2, and
// with 1 left it still gives 1, so 0 appears only once the time has really run out.
std::optional<qint64> ChatExecApprovalCardView::remaining() const {
  if (in_.state) return in_.state->remainingSeconds();
  // Without a state the card is only shown: its expiry is read once against the clock.
  if (in_.card.expiresAtMs)
    return qMax<qint64>(0,
                        (*in_.card.expiresAtMs - QDateTime::currentMSecsSinceEpoch() + 999) / 1000);
  // A bare duration has no starting point to count from, so it is shown unchanged.
  if (in_.card.expiresInSeconds) return qMax<qint64>(0, *in_.card.expiresInSeconds);
  return std::nullopt;
}

bool ChatExecApprovalCardView::expired() const {
  if (in_.state) return in_.state->isExpired();
  // The outcome goes before the clock: these two statuses count as expired whatever time is left,
  // and any other status means the request was answered, so a deadline passing afterwards no
  // longer matters.
  if (const auto& resolved = in_.card.resolvedStatus) {
    const QString status = text::trimmed(resolved->status);
    if (status == u"approval-expired" || status == u"approval-unavailable") return true;
  }
  if (in_.card.resolvedStatus || in_.card.liveStatus) return false;
  // An approval without a known expiry falls back to 1 and so does not expire; a remaining 0 does.
  return remaining().value_or(1) < 1;
}

bool ChatExecApprovalCardView::busy() const {
  // Once a status is there the submission is over for this card, even if the state or the
  // submitting callback still reports one.
  if (in_.card.resolvedStatus || in_.card.liveStatus) return false;
  return (in_.state && in_.state->busy()) || (in_.submitting && in_.submitting());
}

bool ChatExecApprovalCardView::locked() const {
  // Without a state there is nothing to receive a decision, so the buttons are locked as well.
  return !in_.state || busy() || expired();
}

// Drops the pointers into the content together with the content, since the widgets behind them are
// about to be deleted. The null expiryLabel_ also makes rebuild() take the full path until a new
// expiry pill is made.
void ChatExecApprovalCardView::clearContent() {
  buttons_.clear();
  expiryLabel_ = nullptr;
  clearColumn();
}

void ChatExecApprovalCardView::rebuild() {
  // This has to come first: remaining(), busy() and expired() all read in_.card.
  if (in_.state) in_.card = in_.state->card();
  const ChatExecApprovalCard& card = in_.card;
  const auto left = remaining();
  const bool isBusy = busy();
  const bool isExpired = expired();
  const QString error = in_.state ? in_.state->errorText() : QString();
  const QString expiryText = i18n::tr(u"chat_message_card_exec_approval_expires_in") +
                             QStringLiteral(": ") + QString::number(left.value_or(0)) + u's';
  // A tick that changes nothing but the seconds only rewrites the expiry pill.
  const QString phase = QStringList{QString::number(isBusy), QString::number(isExpired), error,
                                    QString::number(left.has_value())}
                            .join(u'|');
  // A waiting card with a countdown and no error has the phase "0|0||1" at 12 seconds and at 11,
  // so only the label changes, and a text selection or a half-finished click on a button survives
  // the tick. At expiry the phase becomes "0|1||1" and the card is built anew. The label is null
  // on the first run and on a card without an expiry pill, which are built in full.
  if (phase == shownPhase_ && expiryLabel_) {
    expiryLabel_->setText(expiryText);
    return;
  }
  shownPhase_ = phase;
  clearContent();

  const theme::Theme& t = cardThemeOf(this);
  const qreal s = in_.textScale;
  const QColor a = accent();
  const QColor errorColor = t.colors.error;
  const QFont body = cardFont(cardtext::kBody * s);
  const QFont small = cardFont(cardtext::kLabel * s);

  // Header: icon, label and hint, then the one chip that applies.
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(cardicons::kWarning, a), 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(3);
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_label"),
                                    labelFont(s), theme::withOpacity(a, 0.9), 1.2, 1));
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_hint"), small,
                                    onSurface(this, 0.7), 1.3));
  // The chip has room for one status, and the live one takes precedence over the resolved one.
  const std::optional<ChatExecStatusCard>& latest =
      card.liveStatus ? card.liveStatus : card.resolvedStatus;
  std::optional<std::pair<QString, QColor>> chip;
  // The order matters: a resolved status of approval-expired or approval-unavailable also makes
  // isExpired true, and then the general expired text is shown instead of that status's own. A
  // card still waiting for an answer gets no chip.
  if (isBusy)
    chip = {i18n::tr(u"chat_message_card_exec_approval_submitting"), cardcolors::kRunning};
  else if (isExpired)
    chip = {i18n::tr(u"chat_message_card_exec_approval_expired"), errorColor};
  else if (latest)
    chip = statusLook(latest->status, t);
  if (chip) {
    ChatCardPanel* chipPill = pill(chip->first, labelFont(s), chip->second, nullptr);
    chipPill->setObjectName(QStringLiteral("chat_message_card_exec_approval_state"));
    names->addSpacing(4);
    names->addWidget(chipPill, 0, Qt::AlignLeft);
  }
  header->addLayout(names, 1);
  column()->addLayout(header);

  // A warning of blanks only counts as none, so no empty box appears.
  if (const QString warning = text::trimmed(card.warningText); !warning.isEmpty()) {
    column()->addSpacing(10);
    auto* box = new ChatCardPanel(theme::withOpacity(errorColor, 0.10),
                                  theme::withOpacity(errorColor, 0.24), 10, QMargins(10, 8, 10, 8));
    box->setObjectName(QStringLiteral("chat_message_card_exec_approval_warning"));
    box->column()->addWidget(
        new ChatCardText(warning, cardFont(cardtext::kLabel * s, 600), errorColor, 1.35));
    column()->addWidget(box);
  }

  column()->addSpacing(10);
  column()->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_command"),
                                       labelFont(s), onSurface(this, 0.7), 1.2, 1));
  column()->addSpacing(4);
  auto* commandBox =
      new ChatCardPanel(theme::withOpacity(t.colors.surface, 0.7),
                        theme::withOpacity(t.colors.onSurface, 0.12), 8, QMargins(10, 8, 10, 8));
  auto* command = new ChatCardSelectableText(
      text::trimmed(card.command), cardFont(cardtext::kBody * s, 400, 0, true), onSurface(this));
  command->setObjectName(QStringLiteral("chat_message_card_exec_approval_command"));
  commandBox->column()->addWidget(command);
  column()->addWidget(commandBox);

  column()->addSpacing(8);
  auto* pills = new ChatCardFlowRow(6, 6);
  const QColor pillColor = onSurface(this, 0.75);
  const auto addPill = [&](QStringView key, const QString& value, const char* name) {
    ChatCardPanel* p =
        pill(i18n::tr(key) + QStringLiteral(": ") + value, small, pillColor, nullptr);
    p->setObjectName(QLatin1String(name));
    pills->addWidget(p);
  };
  // The host pill is added in any case, the node and cwd pills only when they have text.
  addPill(u"chat_message_card_exec_approval_host", text::trimmed(card.host),
          "chat_message_card_exec_approval_host");
  if (const QString node = text::trimmed(card.nodeId); !node.isEmpty())
    addPill(u"chat_message_card_exec_approval_node", node, "chat_message_card_exec_approval_node");
  if (const QString cwd = text::trimmed(card.cwd); !cwd.isEmpty())
    addPill(u"chat_message_card_exec_approval_cwd", cwd, "chat_message_card_exec_approval_cwd");
  const bool anyStatus = card.resolvedStatus || card.liveStatus;
  // An answered approval counts down no more: its last count would stand there frozen.
  if (left && !anyStatus) {
    // Storing the label is what lets later ticks rewrite it in place. Its colour needs no such
    // update, because expiring changes the phase and leads to a full build.
    ChatCardPanel* p = pill(expiryText, small, isExpired ? errorColor : pillColor, &expiryLabel_);
    p->setObjectName(QStringLiteral("chat_message_card_exec_approval_expires_in"));
    pills->addWidget(p);
  }
  column()->addWidget(pills);

  // The buttons and the submission error belong to a request still open. This branch returns, so
  // the code below it deals only with a card that has a status or has expired.
  if (!anyStatus && !isExpired) {
    column()->addSpacing(10);
    column()->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_recommended"),
                                         labelFont(s), onSurface(this, 0.7), 1.2, 1));
    column()->addSpacing(6);
    auto* row = new ChatCardFlowRow(8, 8);
    row->setObjectName(QStringLiteral("chat_message_card_exec_approval_decisions"));
    // Buttons follow the order of the card's list; words that buttonKey() does not know are passed
    // over.
    for (const QString& word : card.allowedDecisions)
      addDecisionButton(row, word);
    column()->addWidget(row);
    if (!error.isEmpty()) {
      column()->addSpacing(6);
      auto* e = new ChatCardText(error, body, errorColor, cardtext::kBodyLineHeight);
      e->setObjectName(QStringLiteral("chat_message_card_exec_approval_submit_error"));
      column()->addWidget(e);
    }
    return;
  }

  // Adds an empty tinted box to the card and returns it for the caller to fill; the column has
  // taken it in by then, so the caller must not delete it.
  const auto statusBox = [&](const QColor& color, const char* name) {
    auto* box = new ChatCardPanel(theme::withOpacity(color, 0.10), theme::withOpacity(color, 0.22),
                                  10, QMargins(10, 10, 10, 10));
    box->setObjectName(QLatin1String(name));
    box->column()->setSpacing(6);
    column()->addSpacing(10);
    column()->addWidget(box);
    return box;
  };
  // A resolved status replaces the expired hint, even when that status is itself an expiry. The
  // live status further down is independent of both, so a card with a resolved and a live status
  // shows two boxes.
  if (const auto& resolved = card.resolvedStatus) {
    const QColor color = statusLook(resolved->status, t).second;
    ChatCardPanel* box = statusBox(color, "chat_message_card_exec_approval_result");
    box->column()->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_result"),
                                              labelFont(s), color, 1.2, 1));
    // Skips empty texts, so that optional fields leave no gap in the box.
    const auto line = [&](const QString& text, const QFont& font, const QColor& c) {
      if (!text.isEmpty())
        box->column()->addWidget(new ChatCardText(text, font, c, cardtext::kBodyLineHeight));
    };
    line(decisionText(resolved->decision), cardFont(cardtext::kBody * s, 600), onSurface(this));
    if (const QString by = text::trimmed(resolved->resolvedById); !by.isEmpty())
      line(i18n::tr(u"chat_message_card_exec_status_resolved_by") + QStringLiteral(": ") + by, body,
           onSurface(this, 0.8));
    line(text::trimmed(resolved->summary), body, onSurface(this));
    line(text::trimmed(resolved->warningText), cardFont(cardtext::kBody * s, 600), errorColor);
    if (const QString cmd = text::trimmed(resolved->command); !cmd.isEmpty())
      line(i18n::tr(u"chat_message_card_exec_status_command") + QStringLiteral(": ") + cmd, body,
           onSurface(this, 0.8));
    // Unlike the lines above, the detail can be selected and copied.
    if (const QString detail = text::trimmed(resolved->detailText); !detail.isEmpty())
      box->column()->addWidget(new ChatCardSelectableText(detail, body, onSurface(this, 0.8)));
  } else if (isExpired) {
    ChatCardPanel* box = statusBox(errorColor, "chat_message_card_exec_approval_expired_hint");
    box->column()->addWidget(
        new ChatCardText(i18n::tr(u"chat_message_card_exec_approval_expired_hint"), body,
                         errorColor, cardtext::kBodyLineHeight));
  }
  if (const auto& live = card.liveStatus) {
    const QColor color = statusLook(live->status, t).second;
    ChatCardPanel* box = statusBox(color, "chat_message_card_exec_approval_live_status");
    box->column()->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_status_label"),
                                              labelFont(s), color, 1.2, 1));
    if (const QString summary = text::trimmed(live->summary); !summary.isEmpty())
      box->column()->addWidget(
          new ChatCardText(summary, body, onSurface(this), cardtext::kBodyLineHeight));
    if (const QString detail = text::trimmed(live->detailText); !detail.isEmpty())
      box->column()->addWidget(new ChatCardSelectableText(detail, body, onSurface(this, 0.8)));
  }
}

void ChatExecApprovalCardView::addDecisionButton(ChatCardFlowRow* row, const QString& word) {
  const QString key = buttonKey(word);
  // The last label branch below relies on this return: a key that is not empty, for a word other
  // than the four plain ones, means ruleNumber() found a number, so dereferencing it is valid.
  if (key.isEmpty()) return;
  const theme::Theme& t = cardThemeOf(this);
  const QString w = text::trimmed(word);
  // The single-approval words get the filled look, the others an outlined one, with the error
  // colour for a denial.
  const bool filled = w == u"allow" || w == u"allow-once";
  QString label;
  if (w == u"allow")
    label = i18n::tr(u"chat_message_card_exec_approval_allow");
  else if (w == u"allow-once")
    label = i18n::tr(u"chat_message_card_exec_approval_allow_once");
  else if (w == u"allow-always")
    label = i18n::tr(u"chat_message_card_exec_approval_allow_always");
  else if (w == u"deny")
    label = i18n::tr(u"chat_message_card_exec_approval_deny");
  else
    label = i18n::tr(u"chat_message_card_exec_approval_allow_rule",
                     {{QStringLiteral("index"), QString::number(*ruleNumber(w))}});
  // Read once for the whole button. A change of busy or expired alters the phase in rebuild(),
  // which makes new buttons rather than updating these.
  const bool isLocked = locked();
  const bool progress = filled && busy();
  const QColor fg = w == u"deny" ? t.colors.error : filled ? t.colors.onPrimary : t.colors.primary;
  const QColor border = w == u"deny" ? t.colors.error : t.colors.primary;
  auto* button = new QPushButton(label);
  button->setObjectName(key);
  // Both the property and the click carry the word exactly as the card listed it, not the trimmed
  // copy used for comparing.
  button->setProperty("decision", word);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(cardFont(cardtext::kBody * in_.textScale, 600));
  button->setEnabled(!isLocked);
  // The outer height. The style sheet's min-height and max-height leave out the border, so 2 is
  // taken off for its two 1-pixel edges: at scale 1, 28 plus 2 makes 30.
  const int height = qRound(30 * in_.textScale);
  const QColor disabled = theme::withOpacity(t.colors.onSurface, 0.38);
  // All eight values go into one arg() call, so each lands at its own number even though the
  // places are out of order in the text. HexArgb is needed for the translucent colours, as a plain
  // name() would drop their alpha.
  button->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                     "border-radius: 8px; padding: 0 12px %6 %5px; min-height: %4px; "
                     "max-height: %4px; }"
                     "QPushButton:disabled { color: %7; border-color: %7; background: %8; }")
          .arg(fg.name(QColor::HexArgb),
               filled ? t.colors.primary.name() : QStringLiteral("transparent"), border.name(),
               QString::number(height - 2), QString::number(progress ? 28 : 12),
               QStringLiteral("0"), disabled.name(QColor::HexArgb),
               filled ? theme::withOpacity(t.colors.onSurface, 0.10).name(QColor::HexArgb)
                      : QStringLiteral("transparent")));
  if (progress) {
    auto* circle = new ChatCardProgressCircle(disabled, 14, button);
    circle->setObjectName(QStringLiteral("chat_message_card_exec_approval_progress"));
    // The circle is a child of the button outside any layout, so it is placed by hand: it covers 9
    // to 23 across, clear of the label thanks to the left padding of 28, and at a height of 30 it
    // sits 8 from the top.
    circle->move(9, (height - 14) / 2);
  }
  // The click may come after the state has been destroyed; the guarded pointer is null by then and
  // the click does nothing.
  QPointer<ExecApprovalCardState> state = in_.state;
  connect(button, &QPushButton::clicked, this, [state, word] {
    if (state) state->chooseDecision(word);
  });
  row->addWidget(button);
  buttons_.append(button);
}

} // namespace yorb::cards
