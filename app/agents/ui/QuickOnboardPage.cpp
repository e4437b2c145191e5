#include "agents/ui/QuickOnboardPage.h"

#include "agents/AgentGuideTexts.h"
#include "agents/QuickOnboardController.h"
#include "agents/ui/AgentChoiceCard.h"
#include "agents/ui/AgentEditSections.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kBodyMaxWidth = 720;
constexpr int kTaskMaxHeight = 240;

// One install type to choose: icon, label with the recommended badge, intro, and a forward mark
// or the ring of the creation running for it.
AgentChoiceCard* optionTile(const AgentInstallTypeOption& option, bool recommended, bool busy,
                            QWidget* parent) {
  const QString type = normalizeInstallType(option.type);
  auto* tile =
      new AgentChoiceCard(QStringLiteral("quick-onboard-option-") + type, recommended, parent);
  const QString label = text::trimmed(option.label).isEmpty() ? option.type : option.label;
  tile->setAccessibleName(label);
  const theme::Theme& t = core::themeOf(parent);
  tile->row()->setContentsMargins(16, 12, 12, 12);
  auto* icon = new core::IconView(theme::AppIcon::terminal, 26, tile);
  icon->setColor(t.colors.primary);
  tile->row()->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto* title = new core::ThemedLabel(label, agentBoldStyle, tile);
  title->setTextFormat(Qt::PlainText);
  titleRow->addWidget(title);
  if (recommended)
    titleRow->addWidget(recommendedBadge(QStringLiteral("quick-onboard-recommended"), tile));
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  const QString intro = text::trimmed(option.intro);
  if (!intro.isEmpty()) {
    QLabel* introLabel = agentMutedText(intro, tile);
    introLabel->setTextFormat(Qt::PlainText);
    // At most two lines.
    introLabel->setMaximumHeight(introLabel->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(introLabel);
  }
  tile->row()->addLayout(texts, 1);
  if (busy) {
    tile->row()->addWidget(new core::CircularProgressIndicator(20, 2.5, tile), 0, Qt::AlignVCenter);
  } else {
    auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 22, tile);
    chevron->setColor(t.palette.secondaryText);
    tile->row()->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  tile->finish();
  return tile;
}

} // namespace

QuickOnboardPage::QuickOnboardPage(QuickOnboardController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("quickOnboardPage"));
  const AgentPageFrame frame = agentPageFrame(this, i18n::tr(u"ai_agent_quick_title"),
                                              QStringLiteral("quick-onboard-scroll"));
  scroll_ = frame.scroll;

  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  QuickOnboardController& c = controller_;
  rebuildOnChange(rebuild_, notifiers_, c.step, c.installOptions, c.selectedType, c.agent,
                  c.agentId, c.apiEndpoint, c.apiKey, c.loadingGuides, c.creating, c.openingChat,
                  c.timedOut, c.probeSent);
  rebuildNow();
}

void QuickOnboardPage::rebuildNow() {
  rebuild_->stop();
  const int scrolled = scroll_->verticalScrollBar()->value();
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(buildBody());
  restoreScroll(scroll_, scrolled);
}

QWidget* QuickOnboardPage::buildBody() {
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(20, 20, 20, 20), 12);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;
  switch (controller_.step.value()) {
  case QuickOnboardStep::selectType:
    buildSelectType(column, body);
    break;
  case QuickOnboardStep::install:
    buildInstall(column, body);
    break;
  case QuickOnboardStep::online:
    buildOnline(column, body);
    break;
  }
  column->addStretch(1);
  return content;
}

void QuickOnboardPage::buildSelectType(QVBoxLayout* column, QWidget* body) {
  QuickOnboardController& c = controller_;
  auto* title = new core::ThemedLabel(
      i18n::tr(u"ai_agent_quick_question"),
      [](const theme::Theme& th) { return th.text.headlineSmall; }, body);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(agentMutedText(i18n::tr(u"ai_agent_quick_question_hint"), body));
  column->addSpacing(4);
  const QList<AgentInstallTypeOption> options = c.installOptions.value();
  if (options.isEmpty() && c.loadingGuides.value()) {
    auto* ring = new core::CircularProgressIndicator(32, 3, body);
    ring->setObjectName(QStringLiteral("quick-onboard-loading"));
    column->addSpacing(24);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    return;
  }
  if (options.isEmpty()) {
    column->addSpacing(24);
    QPushButton* retry =
        addAgentLoadFailure(column, body, QStringLiteral("quick-onboard-load-failed"),
                            QStringLiteral("quick-onboard-retry-guides"));
    connect(retry, &QPushButton::clicked, this,
            [this] { core::Task<void> loading = controller_.loadInstallGuides(); });
    return;
  }
  for (const AgentInstallTypeOption& option : options) {
    const QString type = normalizeInstallType(option.type);
    const bool busy = c.creating.value() && type == c.selectedType.value();
    AgentChoiceCard* tile =
        optionTile(option, !type.isEmpty() && type == c.defaultType, busy, body);
    tile->setEnabled(!c.creating.value());
    connect(tile, &AgentChoiceCard::clicked, this,
            [this, type] { core::Task<void> choosing = controller_.chooseType(type); });
    column->addWidget(tile);
  }
}

void QuickOnboardPage::buildInstall(QVBoxLayout* column, QWidget* body) {
  QuickOnboardController& c = controller_;
  const theme::Theme& t = core::themeOf(this);
  // The status banner.
  const bool timedOut = c.timedOut.value();
  const QColor tint = theme::status::kConnectionBanner;
  auto* banner =
      new AgentSurfaceCard(QStringLiteral("quick-onboard-status-banner"), body, tint, 10);
  auto* bannerRow = new QHBoxLayout;
  bannerRow->setSpacing(12);
  if (timedOut) {
    auto* mark = new core::IconView(theme::AppIcon::warningAmber, 22, banner);
    mark->setColor(tint);
    bannerRow->addWidget(mark);
  } else {
    auto* ring = new core::CircularProgressIndicator(20, 2.5, banner);
    ring->setColor(tint);
    bannerRow->addWidget(ring);
  }
  auto* bannerText = new core::ThemedLabel(
      i18n::tr(timedOut ? u"ai_agent_quick_timeout" : u"ai_agent_quick_waiting"),
      [](const theme::Theme& th) { return th.text.bodyMedium; }, banner);
  bannerText->setObjectName(QStringLiteral("quick-onboard-status-text"));
  bannerText->setWordWrap(true);
  bannerRow->addWidget(bannerText, 1);
  if (timedOut) {
    auto* resume = agentTextButton(i18n::tr(u"ai_agent_quick_keep_waiting"),
                                   QStringLiteral("quick-onboard-resume-poll"), banner);
    connect(resume, &QPushButton::clicked, this,
            [this] { core::Task<void> waiting = controller_.keepWaiting(); });
    bannerRow->addWidget(resume);
  }
  banner->column()->addLayout(bannerRow);
  column->addWidget(banner);

  // The install card.
  const std::optional<AgentInstallTypeOption> option = c.currentInstallOption();
  const QString typeName =
      option && !text::trimmed(option->label).isEmpty() ? option->label : c.selectedType.value();
  const i18n::TranslationParams nameParam{{QStringLiteral("name"), typeName}};
  auto* card =
      new AgentSurfaceCard(QStringLiteral("quick-onboard-install-card"), body, QColor(), 10);
  auto* pasteHint = new core::ThemedLabel(i18n::tr(u"ai_agent_quick_paste_hint", nameParam),
                                          agentBoldStyle, card);
  pasteHint->setObjectName(QStringLiteral("quick-onboard-paste-hint"));
  pasteHint->setWordWrap(true);
  card->column()->addWidget(pasteHint);
  auto* change = agentTextButton(i18n::tr(u"ai_agent_quick_switch_type", nameParam),
                                 QStringLiteral("quick-onboard-switch-type"), card);
  connect(change, &QPushButton::clicked, this, &QuickOnboardPage::pickInstallType);
  card->column()->addWidget(change, 0, Qt::AlignLeft);
  const QString task = c.installTask();
  if (!task.isEmpty()) {
    auto* preview = new QLabel(task);
    preview->setObjectName(QStringLiteral("quick-onboard-task-preview"));
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview->setContentsMargins(12, 10, 12, 10);
    preview->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    preview->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* taskScroll = new QScrollArea(card);
    taskScroll->setObjectName(QStringLiteral("quick-onboard-task-scroll-") +
                              c.selectedType.value());
    taskScroll->setWidgetResizable(true);
    taskScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    taskScroll->setWidget(preview);
    taskScroll->setStyleSheet(
        QStringLiteral("QScrollArea{border:1px solid %1;border-radius:10px;background:%2;}")
            .arg(t.colors.outlineVariant.name(), t.palette.inputFill.name()));
    taskScroll->setMaximumHeight(kTaskMaxHeight);
    const int wanted = preview->heightForWidth(qMax(200, kBodyMaxWidth - 64)) + 4;
    taskScroll->setMinimumHeight(qMin(kTaskMaxHeight, qMax(60, wanted)));
    card->column()->addWidget(taskScroll);
    auto* copy = agentFilledButton(i18n::tr(u"ai_agent_setup_copy_task"),
                                   QStringLiteral("quick-onboard-copy-task"), card);
    copy->setIcon(core::glyphIcon(theme::AppIcon::copy, 18, t.colors.onPrimary));
    connect(copy, &QPushButton::clicked, this, [this] { controller_.copyInstallTask(); });
    card->column()->addWidget(copy);
  } else {
    card->column()->addWidget(
        agentMutedText(i18n::tr(u"ai_agent_api_install_type_unavailable"), card));
  }
  column->addWidget(card);
}

void QuickOnboardPage::buildOnline(QVBoxLayout* column, QWidget* body) {
  QuickOnboardController& c = controller_;
  const theme::Theme& t = core::themeOf(this);
  const QColor green = theme::status::kToastSuccess;
  auto* card = new AgentSurfaceCard(QStringLiteral("quick-onboard-online-card"), body, green, 10);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* mark = new core::IconView(theme::AppIcon::checkCircle, 36, card);
  mark->setColor(green);
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  const std::optional<Agent> agent = c.agent.value();
  auto* title = new core::ThemedLabel(
      i18n::tr(u"ai_agent_quick_online_title",
               {{QStringLiteral("name"), agent ? agent->agentName : QString()}}),
      agentBoldStyle, card);
  title->setObjectName(QStringLiteral("quick-onboard-online-title"));
  title->setWordWrap(true);
  texts->addWidget(title);
  auto* hint = agentMutedText(
      i18n::tr(c.probeSent.value() ? u"ai_agent_quick_online_hint" : u"ai_agent_setup_online_hint"),
      card);
  hint->setObjectName(QStringLiteral("quick-onboard-online-hint"));
  texts->addWidget(hint);
  row->addLayout(texts, 1);
  card->column()->addLayout(row);
  column->addWidget(card);

  const bool opening = c.openingChat.value();
  auto* start = agentFilledButton(i18n::tr(u"ai_agent_setup_start_chat"),
                                  QStringLiteral("quick-onboard-start-chat"), body);
  start->setEnabled(!opening);
  if (opening) {
    auto* ring = new core::CircularProgressIndicator(16, 2, start);
    ring->setColor(t.colors.onPrimary);
    ring->move(14, 14);
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else {
    start->setIcon(core::glyphIcon(theme::AppIcon::chatBubbleOutline, 18, t.colors.onPrimary));
  }
  connect(start, &QPushButton::clicked, this,
          [this] { core::Task<void> opening = controller_.openChat(); });
  column->addWidget(start);
}

void QuickOnboardPage::pickInstallType() {
  QList<SheetChoice> choices;
  for (const AgentInstallTypeOption& option : controller_.installOptions.value()) {
    SheetChoice choice;
    choice.value = normalizeInstallType(option.type);
    choice.title = text::trimmed(option.label).isEmpty() ? option.type : option.label;
    choice.subtitle = text::trimmed(option.intro);
    choice.checked = choice.value == controller_.selectedType.value();
    choice.objectName = QStringLiteral("quick-onboard-type-option-") + choice.value;
    choices << choice;
  }
  QPointer<QuickOnboardPage> self = this;
  auto pick = [](QPointer<QuickOnboardPage> page, QString title,
                 QList<SheetChoice> choices) -> core::Task<void> {
    core::Task<std::optional<QString>> picking = pickFromSheet(
        page.data(), title, std::move(choices), 0.72, QStringLiteral("quick-onboard-type-sheet"));
    const std::optional<QString> chosen = co_await std::move(picking);
    if (chosen && page) {
      core::Task<void> switching = page->controller_.switchType(*chosen);
      co_await std::move(switching);
    }
  };
  core::Task<void> picking = pick(self, i18n::tr(u"ai_agent_api_install_type_label"), choices);
}

} // namespace yorb::agents
