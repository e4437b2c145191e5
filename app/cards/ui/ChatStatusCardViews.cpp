/*
 * Builds three read-only card widgets entirely in their constructors: each one resolves the card's
 * status to an accent, hands that to the frame's constructor and then fills the frame's column
 * from top to bottom. There is no update path, so a changed card needs a new view. Optional parts
 * are skipped together with the spacing above them, and where an accessor returns a pointer to
 * such a part, it stays null. Labels, icons and accent roles come from the shared status tables,
 * while sizes, opacities and order are decided here.
 */
#include "cards/ui/ChatStatusCardViews.h"

#include "cards/AgentStatusText.h"
#include "cards/ChatCardStatusTables.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace yorb::cards {

namespace {

// Reads the theme through the widget itself, so a constructor can call it with this only from its
// body on, once the QWidget base exists; the base initialisers use cardThemeOf(parent) instead.
QColor onSurface(const QWidget* w, qreal opacity = 1.0) {
  return theme::withOpacity(cardThemeOf(w).colors.onSurface, opacity);
}

QFont labelFont(qreal scale) {
  return cardFont(cardtext::kLabel * scale, 700, cardtext::kLabelLetterSpacing);
}

// A box of a block colour at 8 % (outlined at `borderOpacity`) with a caption and a text below.
ChatCardPanel* titledBlock(const QString& title, const QColor& fill, const QColor& border,
                           const QColor& captionColor, QWidget* text, qreal scale) {
  // The panel and its texts are created without a parent; adding them to a layout installed on a
  // widget gives them one, and Qt deletes them with it. Fill and border arrive ready mixed, so the
  // error block can pass a tint at 0.08 and the command block a plain surface colour.
  auto* block = new ChatCardPanel(fill, border, 10, QMargins(10, 10, 10, 10));
  block->column()->addWidget(new ChatCardText(
      title, cardFont(cardtext::kCaption * scale, 700, cardtext::kLabelLetterSpacing), captionColor,
      1.2, 1));
  block->column()->addSpacing(6);
  block->column()->addWidget(text);
  return block;
}

} // namespace

// ChatAgentStatusCardView

QColor ChatAgentStatusCardView::accentColor(const ChatAgentStatusCard& card, bool own,
                                            const theme::Theme& theme) {
  // Static and given its theme explicitly, because the constructor calls it while the frame base
  // is still waiting to be built and no member can be used yet.
  return cardAccentColor(agentStatusLook(card.status).role, theme, own);
}

QString ChatAgentStatusCardView::categoryLabel(const QString& category) {
  return agentStatusCategoryLabel(category);
}

// The icon and the accent role come from the same status lookup, so a new status needs one table
// entry to get both.
ChatAgentStatusCardView::ChatAgentStatusCardView(const ChatAgentStatusCard& card, bool own,
                                                 qreal scale, QWidget* parent)
    : ChatCardStatusFrame(accentColor(card, own, cardThemeOf(parent)), 240, 360, parent),
      icon_(agentStatusLook(card.status).icon) {
  setObjectName(QStringLiteral("chat_message_card_agent_status"));
  const QColor a = accent();
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(icon_, a), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(4);
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_agent_status_label"),
                                    labelFont(scale), theme::withOpacity(a, 0.9), 1.2, 1));
  names->addWidget(new ChatCardText(categoryLabel(card.category), cardFont(cardtext::kBody * scale),
                                    onSurface(this, 0.8), cardtext::kBodyLineHeight));
  header->addLayout(names, 1);
  // Only now do the header's widgets get a parent, because a layout that is not installed yet has
  // none to give. Adding it before the summary keeps label and category first among the children,
  // which shownTexts() relies on.
  column()->addLayout(header);
  const QFont body = cardFont(cardtext::kBody * scale);
  const QColor bodyColor = onSurface(this, 0.8);
  column()->addSpacing(10);
  // The summary is the one text below the header that is added without a test, so an empty one
  // still has its widget and its gap, and shownTexts() still lists it.
  auto* summary = new ChatCardText(translateAgentStatusText(card.summary), body, onSurface(this),
                                   cardtext::kBodyLineHeight);
  summary->setObjectName(QStringLiteral("chat_message_card_agent_status_summary"));
  column()->addWidget(summary);
  // The gap is added inside the branch, so a card without a reference line does not keep an empty
  // strip of 8.
  if (const QString reference = agentStatusReferenceLine(card); !reference.isEmpty()) {
    column()->addSpacing(8);
    column()->addWidget(new ChatCardText(reference, body, bodyColor, cardtext::kBodyLineHeight));
  }
  if (!card.detailText.isEmpty()) {
    column()->addSpacing(8);
    column()->addWidget(new ChatCardText(translateAgentStatusText(card.detailText), body, bodyColor,
                                         cardtext::kBodyLineHeight));
  }
}

// Collects from the live child widgets and not from the card, so it reports what was really built.
// findChildren also searches nested widgets and follows the order in which children were added, so
// moving the constructor's layout calls changes this list.
QStringList ChatAgentStatusCardView::shownTexts() const {
  QStringList texts;
  for (const ChatCardText* text : findChildren<ChatCardText*>())
    texts << text->text();
  return texts;
}

// ChatEggInstallStatusCardView

QColor ChatEggInstallStatusCardView::accentColor(const ChatEggInstallStatusCard& card, bool own,
                                                 const theme::Theme& theme) {
  return cardAccentColor(eggInstallStatusLook(card.status).role, theme, own);
}

QString ChatEggInstallStatusCardView::stepLabel(const QString& step) {
  return eggInstallStepLabel(step);
}

ChatEggInstallStatusCardView::ChatEggInstallStatusCardView(const ChatEggInstallStatusCard& card,
                                                           bool own, qreal scale, QWidget* parent)
    : ChatCardStatusFrame(accentColor(card, own, cardThemeOf(parent)), 240, 360, parent) {
  setObjectName(QStringLiteral("chat_message_card_egg_install_status"));
  const theme::Theme& t = cardThemeOf(parent);
  const QColor a = accent();
  const QFont metaFont = cardFont(cardtext::kLabel * scale);
  // A bold label in the accent, then its value.
  const auto metaLine = [&](QStringView key, const QString& value) {
    auto* row = new QLabel;
    // Rich text allows two styles in one label, and that is why key and value are both escaped
    // below: a value such as a<b would otherwise be read as markup.
    row->setTextFormat(Qt::RichText);
    row->setWordWrap(true);
    row->setFont(metaFont);
    const QString label = i18n::tr(key) + QStringLiteral(": ");
    // The four-argument arg() fills all places in one pass, so a value that itself contains %1
    // stays as it is; chained single calls would replace it. HexArgb keeps the alpha that the
    // default name() drops.
    row->setText(QStringLiteral("<span style=\"font-weight:700; color:%1\">%2</span>"
                                "<span style=\"color:%3\">%4</span>")
                     .arg(theme::withOpacity(a, 0.9).name(QColor::HexArgb), label.toHtmlEscaped(),
                          onSurface(this, 0.78).name(QColor::HexArgb), value.toHtmlEscaped()));
    row->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    // metaLines() gets the plain, unescaped wording, in the order in which the rows are created.
    meta_ << label + value;
    return row;
  };
  // This row is added without a test, so the install id is the first entry of metaLines() even
  // when it is empty.
  column()->addWidget(metaLine(u"chat_message_card_egg_install_status_install_id", card.installId));
  column()->addSpacing(10);
  column()->addWidget(makeCardPill(eggInstallStatusLook(card.status).label, labelFont(scale),
                                   theme::withOpacity(a, 0.9), theme::withOpacity(a, 0.12),
                                   Qt::transparent, QMargins(12, 6, 12, 6)),
                      0, Qt::AlignLeft);
  if (!card.summary.isEmpty()) {
    column()->addSpacing(10);
    column()->addWidget(new ChatCardText(card.summary, cardFont(cardtext::kTitle * scale, 600),
                                         t.colors.onSurface, cardtext::kBodyLineHeight));
  }
  // The keys are views of string literals, which live as long as the program, so they stay valid
  // without a copy.
  const std::pair<QStringView, QString> metas[] = {
      {u"chat_message_card_egg_install_status_step", stepLabel(card.step)},
      {u"chat_message_card_egg_install_status_target_agent", card.targetAgentId},
      {u"chat_message_card_egg_install_status_error_code", card.errorCode}};
  // The first row that is shown gets the wider gap, whichever it is: without a step but with a
  // target agent and an error code, the target agent has 10 above it and the error code 6.
  bool first = true;
  for (const auto& [key, value] : metas) {
    if (value.isEmpty()) continue;
    column()->addSpacing(first ? 10 : 6);
    first = false;
    column()->addWidget(metaLine(key, value));
  }
  const QFont blockText = cardFont(cardtext::kLabel * scale);
  if (!card.errorMsg.isEmpty()) {
    column()->addSpacing(10);
    // The error colours come from the theme and not from the accent, so this block does not change
    // with the install status.
    const QColor e = t.colors.error;
    error_ = titledBlock(i18n::tr(u"chat_message_card_egg_install_status_error"),
                         theme::withOpacity(e, 0.08), theme::withOpacity(e, 0.16),
                         theme::withOpacity(e, 0.9),
                         new ChatCardText(card.errorMsg, cardFont(cardtext::kLabel * scale, 600), e,
                                          cardtext::kBodyLineHeight),
                         scale);
    error_->setObjectName(QStringLiteral("chat_message_card_egg_install_status_error"));
    column()->addWidget(error_);
  }
  if (!card.detailText.isEmpty()) {
    column()->addSpacing(10);
    column()->addWidget(titledBlock(
        i18n::tr(u"chat_message_card_egg_install_status_details"), theme::withOpacity(a, 0.08),
        theme::withOpacity(a, 0.16), theme::withOpacity(a, 0.9),
        new ChatCardText(card.detailText, blockText, onSurface(this, 0.78),
                         cardtext::kBodyLineHeight),
        scale));
  }
}

// ChatExecStatusCardView

QColor ChatExecStatusCardView::accentColor(const ChatExecStatusCard& card, bool own,
                                           const theme::Theme& theme) {
  return cardAccentColor(execStatusLook(card.status).role, theme, own);
}

QString ChatExecStatusCardView::statusLabel(const QString& status) {
  return execStatusLook(status).label;
}

QString ChatExecStatusCardView::decisionLabel(const QString& decision) {
  return execDecisionLabel(decision);
}

// The chips are worked out once and kept, so chips() and the row built below show the same list.
ChatExecStatusCardView::ChatExecStatusCardView(const ChatExecStatusCard& card, bool own,
                                               qreal scale, QWidget* parent)
    : ChatCardStatusFrame(accentColor(card, own, cardThemeOf(parent)), 240, 360, parent),
      icon_(execStatusLook(card.status).icon), chips_(execStatusChips(card)) {
  setObjectName(QStringLiteral("chat_message_card_exec_status"));
  const theme::Theme& t = cardThemeOf(parent);
  const QColor a = accent();
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new ChatCardIconBadge(icon_, a), 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(6);
  names->addWidget(new ChatCardText(i18n::tr(u"chat_message_card_exec_status_label"),
                                    labelFont(scale), theme::withOpacity(a, 0.9), 1.2, 1));
  names->addWidget(makeCardPill(statusLabel(card.status), labelFont(scale),
                                theme::withOpacity(a, 0.9), theme::withOpacity(a, 0.12),
                                Qt::transparent, QMargins(8, 6, 8, 6)),
                   0, Qt::AlignLeft);
  header->addLayout(names, 1);
  column()->addLayout(header);

  // Translated first and trimmed afterwards, so a text that ends up as mere whitespace gives no
  // block and warningBlock() stays null.
  const QString warning = text::trimmed(translateAgentStatusText(card.warningText));
  if (!warning.isEmpty()) {
    column()->addSpacing(10);
    const QColor e = t.colors.error;
    warning_ = titledBlock(
        i18n::tr(u"chat_message_card_exec_status_warning"), theme::withOpacity(e, 0.08),
        theme::withOpacity(e, 0.18), onSurface(this, 0.72),
        new ChatCardSelectableText(warning, cardFont(cardtext::kLabel * scale, 600), e), scale);
    warning_->setObjectName(QStringLiteral("chat_message_card_exec_status_warning"));
    column()->addWidget(warning_);
  }
  const QString summary = text::trimmed(translateAgentStatusText(card.summary));
  if (!summary.isEmpty()) {
    column()->addSpacing(10);
    column()->addWidget(new ChatCardText(summary, cardFont(cardtext::kTitle * scale, 600),
                                         t.colors.onSurface, cardtext::kBodyLineHeight));
  }
  // The chip row is added without a test; a card with no chips keeps this gap and an empty row.
  column()->addSpacing(10);
  auto* chipRow = new ChatCardFlowRow(8, 6);
  chipRow->setObjectName(QStringLiteral("chat_message_card_exec_status_chips"));
  for (const QString& chip : chips_)
    chipRow->addWidget(makeCardPill(chip, cardFont(cardtext::kLabel * scale), onSurface(this, 0.76),
                                    theme::withOpacity(t.colors.surface, 0.92),
                                    theme::withOpacity(t.colors.outlineVariant, 0.10),
                                    QMargins(8, 6, 8, 6)));
  column()->addWidget(chipRow);

  const QColor blockFill = t.colors.surface;
  const QColor blockBorder = theme::withOpacity(t.colors.outlineVariant, 0.12);
  const QFont mono = cardFont(cardtext::kBody * scale, 400, 0, true);
  // The command goes in as it came, neither translated nor trimmed like the texts around it, so
  // what a user selects and copies matches the card.
  if (!card.command.isEmpty()) {
    column()->addSpacing(10);
    // The member points at the selectable text inside the block, not at the block, which owns it
    // as a child.
    command_ = new ChatCardSelectableText(card.command, mono, t.colors.onSurface);
    command_->setObjectName(QStringLiteral("chat_message_card_exec_status_command"));
    column()->addWidget(titledBlock(i18n::tr(u"chat_message_card_exec_status_command"), blockFill,
                                    blockBorder, onSurface(this, 0.72), command_, scale));
  }
  const QString details = text::trimmed(translateAgentStatusText(card.detailText));
  if (!details.isEmpty()) {
    column()->addSpacing(10);
    // Monospaced details take the command's font and full text colour; other details use the label
    // size at 0.78.
    const bool monospace = execStatusDetailsMonospace(card);
    details_ =
        new ChatCardSelectableText(details, monospace ? mono : cardFont(cardtext::kLabel * scale),
                                   monospace ? t.colors.onSurface : onSurface(this, 0.78));
    details_->setObjectName(QStringLiteral("chat_message_card_exec_status_details"));
    column()->addWidget(titledBlock(i18n::tr(u"chat_message_card_exec_status_details"), blockFill,
                                    blockBorder, onSurface(this, 0.72), details_, scale));
  }
}

} // namespace yorb::cards
