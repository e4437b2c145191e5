/*
 * Draws the agents held by a RelayGatewayPageState as rows and sends clicks back to that state.
 * Data flows one way: the state signals a change, sync() either hands each row its agent again
 * through apply() or calls rebuildRows(), and a row reads busy, offline, relay and model values
 * from the state at that moment. A click on a switch or a model line calls an operation of the
 * state and leaves the drawn values as they were until the next signal. The one agent copy a row
 * keeps is what its click handlers pass on.
 */
#include "connector/ui/RelayAgentSection.h"

#include "connector/relay/RelayAgentRules.h"
#include "connector/relay/RelayGatewayPageState.h"
#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::AppIcon;
using theme::Theme;

constexpr int kMarkSize = 24;
// sizeHint() and paintEvent() of the model line both count the mark and its gap, so a change here
// moves the two together.
constexpr int kEditMarkSize = 14;
constexpr int kEditMarkGap = 4;

QString modelLineText(const RelayGatewayPageState& state, const GatewayAgent& agent) {
  const QString model = state.currentModelFor(agent);
  return model.isEmpty()
             ? i18n::tr(u"gateway_relay_model_unset")
             : i18n::tr(u"gateway_relay_model_selected", {{QStringLiteral("model"), model}});
}

// Offline wins over the relay setting: an agent with its relay on still reads as offline here,
// while its mark keeps the colour of the relay state.
QString statusLineText(const RelayGatewayPageState& state, const GatewayAgent& agent) {
  if (state.connectorOffline()) return i18n::tr(u"gateway_relay_agent_offline");
  return i18n::tr(state.relayOn(agent) ? u"gateway_relay_agent_on" : u"gateway_relay_agent_off");
}

// Compares by position, so the same agents in another order count as a different list: shown a, b
// against new b, a fails at index 0 and leads to a rebuild. A changed name passes, because apply()
// can show it in the existing row.
bool sameAgents(const QList<RelayAgentRow*>& rows, const QList<GatewayAgent>& agents) {
  if (rows.size() != agents.size()) return false;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const GatewayAgent& shown = rows[i]->agent();
    // A row keeps its widgets only while its kind of lines stays the same.
    if (shown.agentId != agents[i].agentId ||
        needsRelayModel(shown.clientType) != needsRelayModel(agents[i].clientType))
      return false;
  }
  return true;
}

} // namespace

// --- model line ---

RelayModelLine::RelayModelLine(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

// Text, gap, mark and 2 spare pixels: a text 100 px wide asks for 100 + 4 + 14 + 2 = 120.
// paintEvent() then has 102 px of room for the text and shows it without an ellipsis.
QSize RelayModelLine::sizeHint() const {
  const Theme& t = core::themeOf(this);
  const QFontMetrics fm(t.font(t.text.bodySmall));
  return {fm.horizontalAdvance(text()) + kEditMarkGap + kEditMarkSize + 2,
          qMax(fm.height(), kEditMarkSize) + 4};
}

// Lets a layout squeeze the line down to 56 px, far below a long model name; paintEvent() elides
// the text to whatever width is left.
QSize RelayModelLine::minimumSizeHint() const {
  const QSize hint = sizeHint();
  return {kEditMarkSize * 4, hint.height()};
}

void RelayModelLine::paintEvent(QPaintEvent*) {
  const Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor colour = isEnabled() ? t.colors.primary : t.palette.secondaryText;
  QFont font = t.font(t.text.bodySmall);
  // Keyboard focus has no other sign in this painting, so the underline has to cover focus as well
  // as hover.
  font.setUnderline(isEnabled() && (hovered_ || hasFocus()));
  p.setFont(font);
  p.setPen(colour);
  const QFontMetrics fm(font);
  // The mark follows the end of the text and not the right edge, so its space is taken off first.
  // At a width of 80 the text gets 62 px; below 18 px the room is held at 0 instead of going
  // negative.
  const int room = qMax(0, width() - kEditMarkGap - kEditMarkSize);
  const QString shown = fm.elidedText(text(), Qt::ElideRight, room);
  const int textWidth = qMin(room, fm.horizontalAdvance(shown) + 1);
  p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
  core::paintIcon(p,
                  QRectF(textWidth + kEditMarkGap, (height() - kEditMarkSize) / 2.0, kEditMarkSize,
                         kEditMarkSize),
                  AppIcon::edit, kEditMarkSize, colour);
}

void RelayModelLine::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void RelayModelLine::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// --- row ---

RelayAgentRow::RelayAgentRow(RelayGatewayPageState* state, const GatewayAgent& agent,
                             QWidget* parent)
    : QWidget(parent), state_(state), agent_(agent) {
  setObjectName(QStringLiteral("relayAgentRow"));
  setMinimumHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(16);

  // The mark and the spinner share one slot of fixed size and apply() shows one of them at a time,
  // so the texts beside it don't shift when the row becomes busy.
  markSlot_ = new QWidget(this);
  markSlot_->setFixedSize(kMarkSize, kMarkSize);
  auto* markLayout = new QHBoxLayout(markSlot_);
  markLayout->setContentsMargins(0, 0, 0, 0);
  mark_ = new core::IconView(AppIcon::smartToy, kMarkSize, markSlot_);
  mark_->setObjectName(QStringLiteral("relayAgentMark"));
  progress_ = new core::CircularProgressIndicator(20, 2, markSlot_);
  progress_->setObjectName(QStringLiteral("relayAgentProgress"));
  markLayout->addWidget(mark_, 0, Qt::AlignCenter);
  markLayout->addWidget(progress_, 0, Qt::AlignCenter);
  row->addWidget(markSlot_, 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new core::ThemedLabel(
      QString(), [](const Theme& t) { return t.text.bodyLarge; }, this);
  title_->setObjectName(QStringLiteral("relayAgentTitle"));
  title_->setWordWrap(true);
  status_ = new core::ThemedLabel(
      QString(), [](const Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  status_->setObjectName(QStringLiteral("relayAgentStatus"));
  status_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(status_);
  // Decided once, when the row is built: apply() can update a model line but not add or remove
  // one. That is why sameAgents() also compares needsRelayModel().
  if (needsRelayModel(agent.clientType)) {
    modelLine_ = new RelayModelLine(this);
    modelLine_->setObjectName(QStringLiteral("relayAgentModel"));
    texts->addWidget(modelLine_, 0, Qt::AlignLeft);
    // The handler reads agent_ at the time of the click, so it passes on the agent last given to
    // apply() and not the one the row was built with.
    connect(modelLine_, &QAbstractButton::clicked, this, [this] {
      state_->changeAgentModel(agent_, state_->localNameFor(agent_), state_->relayOn(agent_));
    });
  }
  row->addLayout(texts, 1);

  switch_ = new core::SettingsSwitch(this);
  switch_->setObjectName(QStringLiteral("relayAgentSwitch"));
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  // Uses clicked and not toggled, because apply() calls setChecked() too and that must not start
  // an operation. With the relay off, a click flips the switch on, the handler sets it back to off
  // and then asks the state for on.
  connect(switch_, &QAbstractButton::clicked, this, [this] {
    // The switch shows the connector's state: it moves only when a reload says so.
    const bool on = state_->relayOn(agent_);
    switch_->setChecked(on);
    state_->toggleAgentRelay(agent_, !on);
  });
  // The mark's colour is set by hand in apply(), so a theme change has to run it again.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this] { apply(agent_); });
  // Comes last, since apply() writes to the widgets created above.
  apply(agent);
}

// May be called with agent_ itself, as the theme handler does, so the parameter can be the same
// object as the member.
void RelayAgentRow::apply(const GatewayAgent& agent) {
  agent_ = agent;
  const RelayGatewayPageState& state = *state_;
  const bool busy = state.isBusy(agent_);
  const bool offline = state.connectorOffline();
  const bool on = state.relayOn(agent_);
  title_->setText(
      i18n::tr(u"gateway_relay_agent_title", {{QStringLiteral("name"), agent_.agentName},
                                              {QStringLiteral("type"), agent_.clientType}}));
  status_->setText(statusLineText(state, agent_));
  if (modelLine_) {
    modelLine_->setText(modelLineText(state, agent_));
    modelLine_->setEnabled(!busy && !offline);
    modelLine_->updateGeometry();
  }
  switch_->setChecked(on);
  switch_->setEnabled(!busy && !offline);
  progress_->setVisible(busy);
  mark_->setVisible(!busy);
  const Theme& t = core::themeOf(this);
  mark_->setColor(on ? theme::status::kToastSuccess
                     : theme::withOpacity(t.palette.secondaryText, 0.6));
}

QString RelayAgentRow::title() const {
  return title_->text();
}

QString RelayAgentRow::statusText() const {
  return status_->text();
}

// Asks isHidden() and not isVisible(), so the answer is right even while the row's window or tab
// is not on screen.
bool RelayAgentRow::showsProgress() const {
  return !progress_->isHidden();
}

// --- section ---

RelayAgentSection::RelayAgentSection(RelayGatewayPageState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("relayAgentSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 12, 0);
  header->addWidget(core::settingsSectionTitle(i18n::tr(u"gateway_relay_agent_toggle_title"), this),
                    1);
  refresh_ =
      new core::IconButton(AppIcon::refresh, i18n::tr(u"gateway_relay_refresh_agents"), this);
  refresh_->setObjectName(QStringLiteral("relayAgentsRefresh"));
  header->addWidget(refresh_, 0, Qt::AlignVCenter);
  column->addLayout(header);
  // Holds one widget at a time, content_, so a rebuild replaces the rows and leaves the header
  // with its refresh button alone.
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body_);

  connect(refresh_, &core::IconButton::clicked, this, [this] { state_->refreshRelayAgents(); });
  connect(state_, &RelayGatewayPageState::agentsChanged, this, &RelayAgentSection::sync);
  // The model lines fall back on the default model.
  connect(state_, &RelayGatewayPageState::settingsChanged, this, &RelayAgentSection::sync);
  // The rebuild doesn't touch the refresh button; the sync() after it sets the busy state and
  // finds rows that already match.
  rebuildRows();
  sync();
}

// The button is updated before the early return, so it is right on both paths. A rebuild is needed
// when there is no content yet, when the list turns from empty to filled or back, or when
// sameAgents() fails. With the empty line shown and two agents arriving, false != true holds and
// the rows are built; if the list stays empty, nothing more is done.
void RelayAgentSection::sync() {
  refresh_->setBusy(state_->refreshingAgents());
  const QList<GatewayAgent>& agents = state_->gatewayAgents();
  if (!content_ || (agents.isEmpty() != (empty_ != nullptr)) ||
      (!agents.isEmpty() && !sameAgents(rows_, agents))) {
    rebuildRows();
    return;
  }
  for (qsizetype i = 0; i < rows_.size(); ++i)
    rows_[i]->apply(agents[i]);
}

void RelayAgentSection::rebuildRows() {
  // A row may be the sender of the change that rebuilds it: it goes once the event is done.
  if (content_) {
    content_->hide();
    body_->removeWidget(content_);
    content_->deleteLater();
  }
  // These pointers lead into the content just given up, so they are cleared with it and sync()
  // can't reach a widget waiting for deletion. A null empty_ also tells sync() that rows are
  // shown.
  rows_.clear();
  empty_ = nullptr;
  const QList<GatewayAgent>& agents = state_->gatewayAgents();
  if (agents.isEmpty()) {
    content_ = new QWidget(this);
    auto* box = new QVBoxLayout(content_);
    box->setContentsMargins(16, 4, 16, 8);
    empty_ = new core::ThemedLabel(
        i18n::tr(u"gateway_relay_no_local_agents"),
        [](const Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        content_);
    empty_->setObjectName(QStringLiteral("relayNoLocalAgents"));
    empty_->setWordWrap(true);
    box->addWidget(empty_);
  } else {
    auto* card = new core::SettingsCard(this);
    for (const GatewayAgent& agent : agents) {
      auto* row = new RelayAgentRow(state_, agent);
      card->addRow(row);
      rows_.append(row);
    }
    content_ = card;
  }
  body_->addWidget(content_);
}

} // namespace yorb::connector
