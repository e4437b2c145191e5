/*
 * Shows the page that follows the creation of an agent, as a snapshot of AgentSetupController's
 * state. A change in one of the watched properties triggers the rebuild timer, and rebuildNow()
 * then replaces both the scrolled body and the action bar below it. Clicks go back to the
 * controller, mostly as coroutine tasks, and their results return as property changes. Agents
 * reached through the API get status, credentials and an install guide, while others get only a
 * short ready card.
 */
#include "agents/ui/AgentSetupPage.h"

#include "agents/AgentGuideTexts.h"
#include "agents/AgentSetupController.h"
#include "agents/ui/AgentEditSections.h"
#include "agents/ui/AgentFormParts.h"
#include "agents/ui/AgentSetupWidgets.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

// Caps the body and the action bar alike, and also serves to estimate how the install task wraps.
constexpr int kBodyMaxWidth = 720;
constexpr int kTaskMaxHeight = 260;

// The press area over a card: the whole card is one button, tinted while hovered or pressed.
class CardPressArea : public QAbstractButton {
public:
  CardPressArea(QColor tint, QWidget* card) : QAbstractButton(card), tint_(tint) {
    setCursor(Qt::PointingHandCursor);
    // The area is not in the card's layout, so it watches the card's resize events to keep
    // covering it.
    card->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // False lets the card handle the event as usual; the filter only looks on.
    return false;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // Paints nothing while idle, so the card's content shows through the button on top of it.
    if (!isDown() && !underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(tint_, isDown() ? 0.10 : 0.05));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
  }
  // paintEvent reads the hover from underMouse(), so entering and leaving each have to ask for a
  // repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

private:
  QColor tint_;
};

// The connection status: online in green, waiting in amber; a ring while a refresh runs.
AgentSurfaceCard* statusCard(bool online, bool refreshing, QWidget* parent, CardPressArea** press) {
  // The one tint colours the card, the icon or ring, the title and the press area, so they change
  // together.
  const QColor tint = online ? theme::status::kToastSuccess : theme::status::kConnectionBanner;
  auto* card = new AgentSurfaceCard(QStringLiteral("agent-setup-status-card"), parent, tint);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  if (refreshing) {
    auto* ring = new core::CircularProgressIndicator(22, 2.5, card);
    ring->setColor(tint);
    row->addWidget(ring, 0, Qt::AlignTop);
  } else {
    auto* icon = new core::IconView(
        online ? theme::AppIcon::checkCircle : theme::AppIcon::autorenew, 24, card);
    icon->setColor(tint);
    row->addWidget(icon, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new core::ThemedLabel(
      i18n::tr(online ? u"ai_agent_setup_online" : u"ai_agent_setup_waiting_connection"),
      [tint](const theme::Theme& t) { return agentBoldStyle(t).withColor(tint); }, card);
  title->setObjectName(QStringLiteral("agent-setup-status-title"));
  texts->addWidget(title);
  texts->addWidget(agentMutedText(
      i18n::tr(online ? u"ai_agent_setup_online_hint" : u"ai_agent_setup_waiting_connection_hint"),
      card));
  row->addLayout(texts, 1);
  card->column()->addLayout(row);
  *press = new CardPressArea(tint, card);
  (*press)->setObjectName(QStringLiteral("agent-setup-status-refresh"));
  (*press)->setAccessibleName(
      i18n::tr(online ? u"ai_agent_setup_online" : u"ai_agent_setup_waiting_connection"));
  (*press)->raise();
  // The press area is a child of the card and goes with it. It was raised above the icon and texts
  // so that a click anywhere on the card reaches it; the caller connects the click through the out
  // parameter.
  return card;
}

// A notice line: an icon and a text, tinted.
QWidget* notice(theme::AppIcon icon, const QString& text, const QColor& tint, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("agent-setup-notice"));
  // The id selector limits the background to this frame, as a bare rule would also reach the icon
  // and the label. HexArgb is needed because the plain colour name would drop the 0.1 opacity.
  box->setStyleSheet(QStringLiteral("#agent-setup-notice{background:%1;border-radius:10px;}")
                         .arg(theme::withOpacity(tint, 0.1).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(8);
  auto* mark = new core::IconView(icon, 18, box);
  mark->setColor(tint);
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* label = new core::ThemedLabel(
      text, [tint](const theme::Theme& t) { return t.text.bodySmall.withColor(tint); }, box);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  return box;
}

// A credential: label, value and copy button; the copy takes the raw field, never the mask.
QWidget* credentialRow(const QString& label, const QString& shown, const QString& raw,
                       bool copyable, AgentSetupController& c, QWidget* parent) {
  AgentSetupController* controller = &c;
  // The displayed text and the copied text are separate arguments, so a masked key can be shown
  // while the real one is copied. A row that is not copyable gets an empty raw value. The button
  // keeps a plain pointer to the controller, which therefore has to outlive the row.
  auto* row = new CopyableValueRow(
      label, shown, copyable ? raw : QString(),
      [controller](QString v) { core::Task<void> copying = controller->copyValue(v); }, parent);
  return row;
}

} // namespace

// The scroll area, the actions host and the rebuild timer have to exist before the first
// rebuildNow(), which uses all three.
AgentSetupPage::AgentSetupPage(AgentSetupController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("agentSetupPage"));
  const AgentPageFrame frame =
      agentPageFrame(this, i18n::tr(u"ai_agent_setup_title"), QStringLiteral("agent-setup-scroll"));
  scroll_ = frame.scroll;
  QVBoxLayout* column = frame.column;
  actionsHost_ = new QWidget(this);
  actionsHost_->setObjectName(QStringLiteral("agent-setup-actions"));
  auto* actionsLayout = new QVBoxLayout(actionsHost_);
  actionsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(actionsHost_);

  // The desktop's pull-to-refresh: the refresh key.
  auto* refresh = new QShortcut(QKeySequence::Refresh, this);
  connect(refresh, &QShortcut::activated, this,
          [this] { core::Task<void> refreshing = controller_.refreshAgent(); });

  rebuild_ = agentPageRebuild(this, [this] { rebuildNow(); });
  AgentSetupController& c = controller_;
  // The properties whose change rebuilds the page. A new property shown by buildBody() or
  // buildActions() has to be added here, or its change would leave the old widgets standing.
  rebuildOnChange(rebuild_, notifiers_, c.agent, c.agentId, c.apiEndpoint, c.apiKey, c.apiKeyHint,
                  c.installOptions, c.selectedType, c.loadingAgent, c.refreshing, c.loadingGuides,
                  c.navigating, c.agentGone);
  rebuildNow();
}

// Builds everything anew rather than patching widgets, so each state is described in one place.
// Anything held only by a widget is lost, and the scroll position is therefore carried over by
// hand.
void AgentSetupPage::rebuildNow() {
  // A rebuild still waiting would only repeat the work done here.
  rebuild_->stop();
  // Has to be read before the old body is taken out, because the scroll bar's range goes with it.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // takeWidget() hands ownership back, so the body must be deleted here. Deletion is deferred
  // since the rebuild may have been set off by a signal of one of its own widgets.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  scroll_->setWidget(buildBody());
  restoreScroll(scroll_, scrolled);
  QLayout* layout = actionsHost_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deferred deletion leaves the widget alive until control returns to the event loop; hiding
      // it keeps the old bar from showing along with the new one.
      w->hide();
      w->deleteLater();
    }
    // Frees only the layout's item; the widget inside has its own deletion above.
    delete item;
  }
  if (QWidget* actions = buildActions()) layout->addWidget(actions);
  // With no agent there is no bar, and the empty host is hidden so it takes no space in the
  // column.
  actionsHost_->setVisible(layout->count() > 0);
}

// The cases are tested in a fixed order: a deleted agent, an agent not loaded, an agent without
// the API, and last the full page. Each of the first three returns early, so the code after them
// can rely on the agent being present.
QWidget* AgentSetupPage::buildBody() {
  AgentSetupController& c = controller_;
  const AgentPageBody page = agentCentredBody(kBodyMaxWidth, QMargins(20, 20, 20, 20), 14);
  QWidget* content = page.content;
  QWidget* body = page.body;
  QVBoxLayout* column = page.column;
  const theme::Theme& t = core::themeOf(this);
  const std::optional<Agent> agent = c.agent.value();

  // Tested before the agent itself, because a deleted agent may still have its last value in the
  // controller.
  if (c.agentGone.value()) {
    // Nothing of a deleted agent can be set up or started: the page says so and offers Done.
    column->addStretch(1);
    auto* gone = new core::ThemedLabel(
        i18n::tr(u"ai_agent_deleted"), [](const theme::Theme& th) { return th.text.bodyLarge; },
        body);
    gone->setObjectName(QStringLiteral("agent-setup-agent-gone"));
    gone->setAlignment(Qt::AlignCenter);
    gone->setWordWrap(true);
    column->addWidget(gone);
    // With the stretch of 1 above, spare height is shared one to two: 300 spare pixels put 100
    // above the text and 200 below.
    column->addStretch(2);
    return content;
  }
  if (!agent) {
    column->addStretch(1);
    // No agent means either a load still running or one that brought nothing; only the second
    // offers a retry.
    if (c.loadingAgent.value()) {
      column->addWidget(new core::CircularProgressIndicator(32, 3, body), 0, Qt::AlignHCenter);
    } else {
      QPushButton* retry =
          addAgentLoadFailure(column, body, QStringLiteral("agent-setup-load-failed"),
                              QStringLiteral("agent-setup-retry"));
      retry->setEnabled(!c.loadingAgent.value());
      connect(retry, &QPushButton::clicked, this,
              [this] { core::Task<void> reloading = controller_.reloadAgent(); });
    }
    column->addStretch(2);
    return content;
  }

  const bool api = c.isAgentApi();
  // The success card.
  auto* success = new AgentSurfaceCard(QStringLiteral("agent-setup-success-card"), body);
  {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* mark = new core::IconView(theme::AppIcon::checkCircle, 36, success);
    mark->setColor(theme::status::kToastSuccess);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new core::ThemedLabel(i18n::tr(u"ai_agent_setup_created_title"), agentBoldStyle, success));
    const QString name = text::trimmed(agent->agentName);
    auto* nameLabel = new core::ThemedLabel(
        name.isEmpty() ? QStringLiteral("-") : name,
        [](const theme::Theme& th) { return th.text.bodyLarge; }, success);
    nameLabel->setObjectName(QStringLiteral("agent-setup-agent-name"));
    // The name is free text, and without this a label could take something like <b> in it for
    // markup.
    nameLabel->setTextFormat(Qt::PlainText);
    texts->addWidget(nameLabel);
    texts->addWidget(agentMutedText(
        i18n::tr(api ? u"ai_agent_setup_created_api_hint" : u"ai_agent_setup_created_ready_hint"),
        success));
    row->addLayout(texts, 1);
    success->column()->addLayout(row);
  }
  column->addWidget(success);

  // An agent without the API has no connection to wait for, no credentials to copy and nothing to
  // install, so its page ends here.
  if (!api) {
    auto* ready = new AgentSurfaceCard(QStringLiteral("agent-setup-ready-card"), body);
    ready->column()->addWidget(
        new core::ThemedLabel(i18n::tr(u"ai_agent_setup_ready_title"), agentBoldStyle, ready));
    ready->column()->addWidget(agentMutedText(i18n::tr(u"ai_agent_setup_ready_hint"), ready));
    column->addWidget(ready);
    column->addStretch(1);
    return content;
  }

  // The status card.
  CardPressArea* press = nullptr;
  AgentSurfaceCard* status = statusCard(c.isOnline(), c.refreshing.value(), body, &press);
  // Off while a refresh runs. It needs no code to switch it on again, since the end of the refresh
  // changes a watched property and the next build creates a new area.
  press->setEnabled(!c.refreshing.value());
  connect(press, &QAbstractButton::clicked, this,
          [this] { core::Task<void> refreshing = controller_.refreshAgent(); });
  column->addWidget(status);

  // The credentials card.
  auto* credentials = new AgentSurfaceCard(QStringLiteral("agent-setup-credentials-card"), body);
  credentials->column()->addWidget(new core::ThemedLabel(
      i18n::tr(u"ai_agent_setup_credentials_title"), agentBoldStyle, credentials));
  // Decides both the notice and whether the key row can be copied. A key of only spaces counts as
  // missing, so the page then says the key is unavailable and the row gets no raw value.
  const bool fullKey = !text::trimmed(c.apiKey.value()).isEmpty();
  credentials->column()->addWidget(
      fullKey ? notice(theme::AppIcon::warningAmber, i18n::tr(u"ai_agent_setup_secret_warning"),
                       theme::status::kConnectionBanner, credentials)
              : notice(theme::AppIcon::infoOutline, i18n::tr(u"ai_agent_setup_secret_unavailable"),
                       t.colors.primary, credentials));
  // The value is shown as stored but copied trimmed, so stray spaces at its ends do not get into
  // the clipboard text. The endpoint row does the same.
  auto* idRow = credentialRow(i18n::tr(u"ai_agent_api_agent_id"), c.agentId.value(),
                              text::trimmed(c.agentId.value()), true, c, credentials);
  idRow->setObjectName(QStringLiteral("agent-setup-agent-id-row"));
  credentials->column()->addWidget(idRow);
  auto* endpointRow = credentialRow(i18n::tr(u"ai_agent_api_endpoint"), c.apiEndpoint.value(),
                                    text::trimmed(c.apiEndpoint.value()), true, c, credentials);
  endpointRow->setObjectName(QStringLiteral("agent-setup-endpoint-row"));
  credentials->column()->addWidget(endpointRow);
  // The cast holds because credentialRow() creates a CopyableValueRow; it has to change if that
  // function ever returns another type. The row shows apiKeyDisplay(), while the copy takes the
  // key itself.
  auto* keyRow = static_cast<CopyableValueRow*>(
      credentialRow(i18n::tr(u"ai_agent_api_key"), c.apiKeyDisplay(),
                    text::trimmed(c.apiKey.value()), fullKey, c, credentials));
  keyRow->setObjectName(QStringLiteral("agent-setup-api-key-row"));
  keyRow->valueLabel()->setObjectName(QStringLiteral("agent-setup-api-key-value"));
  credentials->column()->addWidget(keyRow);
  column->addWidget(credentials);

  // The install guide card.
  auto* guide = new AgentSurfaceCard(QStringLiteral("agent-setup-install-guide-card"), body);
  guide->column()->addWidget(
      new core::ThemedLabel(i18n::tr(u"ai_agent_setup_install_title"), agentBoldStyle, guide));
  guide->column()->addWidget(agentMutedText(i18n::tr(u"ai_agent_setup_install_hint"), guide));
  const QList<AgentInstallTypeOption> options = c.installOptions.value();
  // Options already present win over the loading state, so reloading the guides does not replace
  // the selector with a ring. The ring shows only while there is nothing to choose from.
  if (!options.isEmpty()) {
    const std::optional<AgentInstallTypeOption> option = c.currentInstallOption();
    // With no current option the field stays empty but can still be pressed to pick one.
    auto* selector = new PickerField(i18n::tr(u"ai_agent_api_install_type_label"),
                                     option ? option->label : QString(), QString(),
                                     theme::AppIcon::arrowDropDown, guide);
    selector->setObjectName(QStringLiteral("agent-setup-guide-selector"));
    selector->setAccessibleDescription(option ? option->label : QString());
    connect(selector, &QAbstractButton::clicked, this, &AgentSetupPage::pickInstallType);
    guide->column()->addWidget(selector);
  } else if (c.loadingGuides.value()) {
    guide->column()->addWidget(new core::CircularProgressIndicator(24, 2.5, guide), 0,
                               Qt::AlignLeft);
  } else {
    guide->column()->addWidget(
        agentMutedText(i18n::tr(u"ai_agent_api_install_type_unavailable"), guide));
  }
  const QString task = c.installTask();
  // Without a task text the preview and its copy button are both left out, so there is never a
  // button that copies nothing.
  if (!task.isEmpty()) {
    guide->column()->addWidget(agentMutedText(i18n::tr(u"ai_agent_setup_task_paste_hint"), guide));
    auto* preview = new QLabel(task);
    preview->setObjectName(QStringLiteral("agent-setup-task-preview"));
    // The task is meant to be pasted as it stands, so markup in it must appear literally.
    preview->setTextFormat(Qt::PlainText);
    preview->setWordWrap(true);
    preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The font and the margins have to be set before the height is measured below, as both change
    // how the text wraps.
    preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview->setContentsMargins(12, 10, 12, 10);
    preview->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* taskScroll = new QScrollArea(guide);
    // The selected type is part of the name, so the preview of each type can be told apart after a
    // rebuild. The style rule below selects by class and does not depend on it.
    taskScroll->setObjectName(QStringLiteral("agent-setup-task-scroll-") + c.selectedType.value());
    taskScroll->setWidgetResizable(true);
    taskScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label was created without a parent; the scroll area takes ownership of it here.
    taskScroll->setWidget(preview);
    taskScroll->setStyleSheet(
        QStringLiteral("QScrollArea{border:1px solid %1;border-radius:10px;background:%2;}")
            .arg(t.colors.outlineVariant.name(), t.palette.inputFill.name()));
    preview->setStyleSheet(QStringLiteral("background:transparent;"));
    taskScroll->setMaximumHeight(kTaskMaxHeight);
    // The layout has not run yet, so the wrap width is estimated as 720 - 64 = 656. A text 40 high
    // gives 44 and is lifted to 60, one of 150 gives 154, and one of 500 gives 504 and is held at
    // 260, where the rest scrolls.
    const int wanted = preview->heightForWidth(qMax(200, kBodyMaxWidth - 64)) + 4;
    taskScroll->setMinimumHeight(qMin(kTaskMaxHeight, qMax(60, wanted)));
    guide->column()->addWidget(taskScroll);
    auto* copy = agentFilledButton(i18n::tr(u"ai_agent_setup_copy_task"),
                                   QStringLiteral("agent-setup-copy-task"), guide);
    copy->setIcon(core::glyphIcon(theme::AppIcon::copy, 18, t.colors.onPrimary));
    connect(copy, &QPushButton::clicked, this,
            [this] { core::Task<void> copying = controller_.copyInstallTask(); });
    guide->column()->addWidget(copy);
  }
  column->addWidget(guide);
  column->addStretch(1);
  return content;
}

// Returns null without an agent, which makes rebuildNow() hide the host. The bar has no parent
// here; adding it to the host's layout gives it one.
QWidget* AgentSetupPage::buildActions() {
  AgentSetupController& c = controller_;
  if (!c.agent.value()) return nullptr;
  const theme::Theme& t = core::themeOf(this);
  const bool api = c.isAgentApi();
  const bool busy = c.isBusy();
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("agent-setup-action-bar"));
  bar->setStyleSheet(QStringLiteral("#agent-setup-action-bar{border-top:1px solid %1;}")
                         .arg(t.colors.outlineVariant.name()));
  auto* outer = new QHBoxLayout(bar);
  outer->setContentsMargins(20, 12, 20, 12);
  auto* inner = new QWidget(bar);
  inner->setMaximumWidth(kBodyMaxWidth);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  outer->addWidget(inner, 1);

  // For a deleted agent the bar ends with the one button, so neither a chat nor the configuration
  // can be opened from it.
  if (c.agentGone.value()) {
    auto* done =
        agentFilledButton(i18n::tr(u"common_done"), QStringLiteral("agent-setup-done"), inner);
    connect(done, &QPushButton::clicked, this, [this] { controller_.finish(); });
    column->addWidget(done);
    return bar;
  }
  // Picks the label and the icon only; the click runs the same primaryAction() either way. An API
  // agent that is offline gets the connection check, and the same agent online or an agent without
  // the API gets the chat.
  const bool chat = !api || c.isOnline();
  auto* primary = agentFilledButton(
      i18n::tr(chat ? u"ai_agent_setup_start_chat" : u"ai_agent_setup_check_connection"),
      QStringLiteral("agent-setup-primary-action"), inner);
  if (busy) {
    auto* ring = new core::CircularProgressIndicator(16, 2, primary);
    ring->setColor(t.colors.onPrimary);
    // The button has no layout for child widgets, so the ring that stands in for the icon is
    // placed by hand.
    ring->move(14, 14);
    // Lets the mouse through to the button, which would otherwise have a dead spot under the ring.
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else {
    primary->setIcon(
        core::glyphIcon(chat ? theme::AppIcon::chatBubbleOutline : theme::AppIcon::refresh, 18,
                        t.colors.onPrimary));
  }
  primary->setEnabled(!busy);
  connect(primary, &QPushButton::clicked, this,
          [this] { core::Task<void> acting = controller_.primaryAction(); });
  column->addWidget(primary);
  if (!api) {
    auto* config = new QPushButton(i18n::tr(u"ai_agent_setup_continue_config"), inner);
    config->setObjectName(QStringLiteral("agent-setup-continue-config"));
    config->setMinimumHeight(44);
    // Disabled together with the primary button, so opening the configuration cannot start while
    // another action runs. The leave button below stays enabled, and the page can be left at any
    // time.
    config->setEnabled(!busy);
    connect(config, &QPushButton::clicked, this,
            [this] { core::Task<void> opening = controller_.openAgentEdit(); });
    column->addWidget(config);
  }
  auto* leave = new QPushButton(i18n::tr(api ? u"ai_agent_setup_later" : u"common_done"), inner);
  // The name agent-setup-done is also used in the deleted case above, but that branch returns
  // first, so one bar never holds both.
  leave->setObjectName(api ? QStringLiteral("agent-setup-later")
                           : QStringLiteral("agent-setup-done"));
  leave->setProperty("variant", QStringLiteral("text"));
  leave->setMinimumHeight(40);
  leave->setCursor(Qt::PointingHandCursor);
  connect(leave, &QPushButton::clicked, this, [this] { controller_.finish(); });
  column->addWidget(leave);
  return bar;
}

void AgentSetupPage::pickInstallType() {
  QList<SheetChoice> choices;
  for (const AgentInstallTypeOption& option : controller_.installOptions.value()) {
    SheetChoice choice;
    // The normalized type is what gets compared with selectedType, used in the row's name and
    // passed on when chosen. The raw type could differ from the selected one in form alone and
    // leave its row unticked.
    choice.value = normalizeInstallType(option.type);
    choice.title = option.label;
    choice.subtitle = text::trimmed(option.intro);
    choice.checked = choice.value == controller_.selectedType.value();
    choice.objectName = QStringLiteral("agent-setup-guide-option-") + choice.value;
    choices << choice;
  }
  // The sheet can stay open longer than the page lives, so the coroutine gets a guarded pointer
  // instead of this.
  QPointer<AgentSetupPage> self = this;
  // The lambda captures nothing on purpose: captures live in the lambda object, which is gone when
  // this function returns, while parameters taken by value are kept in the coroutine's own frame
  // until it finishes.
  auto pick = [](QPointer<AgentSetupPage> page, QString title,
                 QList<SheetChoice> choices) -> core::Task<void> {
    core::Task<std::optional<QString>> picking = pickFromSheet(
        page.data(), title, std::move(choices), 0.72, QStringLiteral("agent-setup-guide-sheet"));
    const std::optional<QString> chosen = co_await std::move(picking);
    // Nothing happens when the sheet closes without a choice or the page is gone. The check has to
    // come after the await, as the page may be deleted during it. The choice reaches the page
    // again through selectedType, which rebuilds it.
    if (chosen && page) page->controller_.selectInstallType(*chosen);
  };
  core::Task<void> picking = pick(self, i18n::tr(u"ai_agent_api_install_type_label"), choices);
}

} // namespace yorb::agents
