/*
 * Lays out the connector's status, its actions, the install report and the agent list in one
 * scrolling page. The constructor makes the fixed widgets; after that, each changed signal of
 * ConnectorPanelState runs showState, which reads the state again and updates the sections. Clicks
 * go straight to the state, and the page changes only when the state reports back. Status and info
 * widgets are reused, whereas action widgets are replaced when the list of actions or the latest
 * version differs from what is shown.
 */
#include "connector/ui/ConnectorPanel.h"

#include "connector/AgentClientGroups.h"
#include "connector/ui/ConnectorInstallReport.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

// Raises the first character only, so "running" becomes "Running". The check is needed because an
// empty string has no character at index 0.
QString asTitle(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

using theme::Theme;

constexpr int kActionHeight = 44;
constexpr int kIconSize = 18;

class StatusDot : public QWidget {
public:
  explicit StatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }
  void setColor(const QColor& color) {
    // showStatus() sets the colour on each state change; an equal one ends here without a repaint.
    if (color == color_) return;
    color_ = color;
    QWidget::update();
  }
  QColor color() const { return color_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // A circle of 10 in the 12 pixel square leaves one pixel free on each side, so its smoothed
    // edge is not cut off.
    p.drawEllipse(QRectF(1, 1, 10, 10));
  }

private:
  QColor color_;
};

// The queued-upgrade hint: a box tinted with the primary colour.
class QueuedHint : public QWidget {
public:
  QueuedHint(const QString& text, QWidget* parent) : QWidget(parent) {
    // ConnectorPanel::queuedHint() finds the hint by this name, so the two must stay the same.
    setObjectName(QStringLiteral("systemUpgradeQueued"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    icon_ = new core::IconView(theme::AppIcon::autorenew, kIconSize, this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    label_ = new core::ThemedLabel(
        text, [](const Theme& t) { return t.text.bodyMedium.withColor(t.colors.onSurface); }, this);
    label_->setObjectName(QStringLiteral("systemUpgradeQueuedText"));
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
            [this] { recolor(); });
    recolor();
  }
  QString text() const { return label_->text(); }

protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.primary, t.isDark() ? 0.18 : 0.1));
    p.drawRoundedRect(QRectF(rect()), t.radii.button, t.radii.button);
  }

private:
  // The icon has to be given its colour, unlike the label, which has a style function, and the
  // background, which reads the theme while painting.
  void recolor() { icon_->setColor(core::themeOf(this).colors.primary); }

  core::IconView* icon_;
  QLabel* label_;
};

// Gives each action its object name. The switch has no default, so a compiler can warn when a new
// action is added without a name here.
QString actionName(ConnectorPanelAction action) {
  switch (action) {
  case ConnectorPanelAction::installConnector:
    return QStringLiteral("systemInstallConnector");
  case ConnectorPanelAction::start:
    return QStringLiteral("systemStartConnector");
  case ConnectorPanelAction::upgrade:
    return QStringLiteral("systemUpgradeConnector");
  case ConnectorPanelAction::upgradeQueued:
    return QStringLiteral("systemUpgradeQueued");
  }
  return {};
}

} // namespace

// --- action button ---

ConnectorActionButton::ConnectorActionButton(const QString& label, theme::AppIcon icon,
                                             QWidget* parent)
    : QPushButton(label, parent), icon_(icon) {
  setProperty("variant", QStringLiteral("filled"));
  setFixedHeight(kActionHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(kIconSize, kIconSize));
  spinner_ = new core::CircularProgressIndicator(16, 2, this);
  spinner_->setObjectName(QStringLiteral("systemActionSpinner"));
  spinner_->hide();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &ConnectorActionButton::restyle);
  restyle();
}

// Showing an unchanged value again does nothing, which matters because showActions() calls this on
// each state change. A busy button is also disabled, so it cannot be clicked a second time
// meanwhile.
void ConnectorActionButton::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  setEnabled(!busy);
  restyle();
}

bool ConnectorActionButton::event(QEvent* e) {
  // The base class goes first, and its answer is returned unchanged: placing the spinner does not
  // consume the event.
  const bool handled = QPushButton::event(e);
  // The spinner sits where the icon would be, left of the centred label.
  if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Centres icon, gap and label as one group. With a width of 300 and a label of 100, left is
    // (300 - 100 - 18 - 4) / 2 = 89. When the label nearly fills the button the result can turn
    // negative, so it is held at 8 or more.
    const int left = qMax(8, (width() - textWidth - kIconSize - 4) / 2);
    spinner_->move(left, (height() - spinner_->height()) / 2);
  }
  return handled;
}

// Runs for theme changes as well as busy changes, because the icon is drawn in a theme colour and
// has to be made again.
void ConnectorActionButton::restyle() {
  const Theme& t = core::themeOf(this);
  if (busy_) {
    // An empty icon of the same size keeps the label where it was.
    QPixmap blank(kIconSize, kIconSize);
    blank.fill(Qt::transparent);
    setIcon(QIcon(blank));
    spinner_->setColor(t.colors.onSurfaceVariant);
    spinner_->show();
    spinner_->raise();
  } else {
    spinner_->hide();
    setIcon(core::glyphIcon(icon_, kIconSize, t.colors.onPrimary));
  }
}

// --- panel ---

ConnectorPanel::ConnectorPanel(ConnectorController* controller, AgentPanelActions actions,
                               std::function<QDateTime()> clock, core::TimerSource* timers,
                               QWidget* parent)
    : QWidget(parent), state_(new ConnectorPanelState(controller, std::move(clock), timers, this)) {
  setObjectName(QStringLiteral("connectorPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("connectorPanelScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("connectorPanelBody"));
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  // The settings cards inset themselves by 12: 4 + 12 lines them up with the agent panel.
  column->setContentsMargins(4, 16, 4, 16);
  column->setSpacing(12);

  // Status card.
  auto* statusCard = new core::SettingsCard(body);
  statusCard->setObjectName(QStringLiteral("connectorStatusCard"));
  auto* statusBody = new QWidget(statusCard);
  auto* card = new QVBoxLayout(statusBody);
  card->setContentsMargins(16, 10, 8, 12);
  card->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  dot_ = new StatusDot(statusBody);
  dot_->setObjectName(QStringLiteral("connectorStatusDot"));
  first->addWidget(dot_);
  statusText_ = new core::ThemedLabel(
      QString(),
      [](const Theme& t) {
        return t.text.titleMedium.withSize(16).withWeight(600).withColor(t.colors.onSurface);
      },
      statusBody);
  statusText_->setObjectName(QStringLiteral("connectorStatusText"));
  first->addWidget(statusText_, 1);
  refresh_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"system_refresh"), statusBody);
  refresh_->setObjectName(QStringLiteral("connectorRefresh"));
  connect(refresh_, &core::IconButton::clicked, this, [this] { state_->refresh(); });
  first->addWidget(refresh_);
  card->addLayout(first);
  infoBox_ = new QWidget(statusBody);
  infoColumn_ = new QVBoxLayout(infoBox_);
  infoColumn_->setContentsMargins(0, 2, 8, 0);
  infoColumn_->setSpacing(4);
  card->addWidget(infoBox_);
  statusCard->addRow(statusBody);
  column->addWidget(statusCard);

  // Actions card.
  auto* actionsCard = new core::SettingsCard(body);
  actionsCard_ = actionsCard;
  actionsCard_->setObjectName(QStringLiteral("connectorActionsCard"));
  auto* actionsBody = new QWidget(actionsCard);
  actionsColumn_ = new QVBoxLayout(actionsBody);
  actionsColumn_->setContentsMargins(12, 12, 12, 12);
  actionsColumn_->setSpacing(8);
  actionsCard->addRow(actionsBody);
  column->addWidget(actionsCard_);
  report_ = new ConnectorInstallReport(body);
  column->addWidget(report_);

  auto* agentsBox = new QWidget(body);
  auto* agentsLine = new QVBoxLayout(agentsBox);
  agentsLine->setContentsMargins(12, 0, 12, 0);
  agents_ = new AgentPanel(controller, false, std::move(actions), agentsBox);
  agentsLine->addWidget(agents_);
  column->addWidget(agentsBox);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  // Colours the viewport, the surface behind the page body. It is called once below for the first
  // theme and again on each change, and the connection ends together with the scroll area.
  const auto background = [scroll] {
    QPalette palette = scroll->viewport()->palette();
    palette.setColor(QPalette::Window, core::themeOf(scroll).palette.background);
    scroll->viewport()->setPalette(palette);
    scroll->viewport()->setAutoFillBackground(true);
  };
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, scroll, background);
  background();

  connect(state_, &ConnectorPanelState::changed, this, &ConnectorPanel::showState);
  // The signal only reports later changes, so the first state is shown by hand. This has to come
  // last, as showState() uses the widgets created above.
  showState();
}

QList<ConnectorActionButton*> ConnectorPanel::actionButtons() const {
  QList<ConnectorActionButton*> out;
  for (QWidget* w : actionWidgets_)
    if (auto* button = qobject_cast<ConnectorActionButton*>(w)) out << button;
  return out;
}

// Searches by object name because the hint's class is local to this source file. Null when no such
// hint is among the current action widgets.
QWidget* ConnectorPanel::queuedHint() const {
  for (QWidget* w : actionWidgets_)
    if (w->objectName() == u"systemUpgradeQueued") return w;
  return nullptr;
}

// Asks isHidden() and not isVisible(), so the answer is the same when the panel itself is not on
// screen.
QList<ConnectorInfoRow> ConnectorPanel::shownInfoRows() const {
  QList<ConnectorInfoRow> rows;
  for (const auto& [label, value] : infoLabels_)
    if (!label->isHidden()) rows.append({label->text(), value->text()});
  return rows;
}

// Brings all sections in line with the state. It can run at any time and as often as needed, since
// each part compares with, or overwrites, what is already shown.
void ConnectorPanel::showState() {
  showStatus();
  showInfoRows();
  showActions();
  report_->present(state_->installLog(), state_->installFailure());
}

void ConnectorPanel::showStatus() {
  // The cast relies on the constructor storing a StatusDot in dot_. StatusDot has no Q_OBJECT
  // macro, so qobject_cast is not an option.
  auto* dot = static_cast<StatusDot*>(dot_);
  switch (state_->status()) {
  case ConnectorPanelStatus::running:
    // The dot borrows the colours of agent statuses: healthy for running, degraded for stopped and
    // error for not installed.
    dot->setColor(agentStatusColor(QStringLiteral("healthy")));
    // The key also stands inside the agent panel's process line, so it is lower-case there.
    statusText_->setText(asTitle(i18n::tr(u"system_status_running")));
    break;
  case ConnectorPanelStatus::stopped:
    dot->setColor(agentStatusColor(QStringLiteral("degraded")));
    statusText_->setText(i18n::tr(u"system_status_stopped"));
    break;
  case ConnectorPanelStatus::notInstalled:
    dot->setColor(agentStatusColor(QStringLiteral("error")));
    statusText_->setText(i18n::tr(u"system_status_not_installed"));
    break;
  }
  refresh_->setEnabled(!state_->busy());
}

// The rows are kept and only their texts change, so a health tick (uptime) redraws two labels.
void ConnectorPanel::showInfoRows() {
  const QList<ConnectorInfoRow> rows = state_->infoRows();
  // Rows are added when there are too few but are never removed. After four rows, a state with two
  // rewrites the first two and hides the others, which stay ready for later.
  while (infoLabels_.size() < rows.size()) {
    auto* row = new QWidget(infoBox_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* label = new core::ThemedLabel(
        QString(),
        [](const Theme& t) {
          return t.text.bodyMedium.withSize(13).withColor(t.colors.onSurfaceVariant);
        },
        row);
    auto* value = new core::ThemedLabel(
        QString(),
        [](const Theme& t) {
          return t.text.bodyMedium.withSize(13).withWeight(500).withColor(t.colors.onSurface);
        },
        row);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setObjectName(QStringLiteral("connectorInfoValue"));
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(value);
    infoColumn_->addWidget(row);
    infoLabels_.append(qMakePair<QLabel*, QLabel*>(label, value));
  }
  for (int i = 0; i < infoLabels_.size(); ++i) {
    auto [label, value] = infoLabels_[i];
    const bool shown = i < rows.size();
    if (shown) {
      label->setText(rows[i].label);
      value->setText(rows[i].value);
    }
    // The label is hidden as well as its row, because shownInfoRows() asks the label, and hiding a
    // parent does not make isHidden() true for its children.
    label->setHidden(!shown);
    label->parentWidget()->setHidden(!shown);
  }
  infoBox_->setHidden(rows.isEmpty());
}

// Creates the widget for one action; the caller adds it to the column and keeps it in
// actionWidgets_. Clicks start a task in the state that nothing here waits for: progress comes
// back through the changed signal.
QWidget* ConnectorPanel::buildAction(ConnectorPanelAction action) {
  QWidget* parent = actionsColumn_->parentWidget();
  const QString latest = state_->latestVersion();
  ConnectorActionButton* button = nullptr;
  switch (action) {
  case ConnectorPanelAction::installConnector:
    button = new ConnectorActionButton(i18n::tr(u"system_install_connector"),
                                       theme::AppIcon::download, parent);
    connect(button, &QPushButton::clicked, this, [this] {
      auto installing = state_->installConnector();
      Q_UNUSED(installing);
    });
    break;
  case ConnectorPanelAction::start:
    button =
        new ConnectorActionButton(i18n::tr(u"system_start"), theme::AppIcon::playArrow, parent);
    connect(button, &QPushButton::clicked, this, [this] {
      auto starting = state_->start();
      Q_UNUSED(starting);
    });
    break;
  case ConnectorPanelAction::upgrade:
    button = new ConnectorActionButton(
        i18n::tr(u"system_update_to", {{QStringLiteral("version"), latest}}),
        theme::AppIcon::fileUpload, parent);
    connect(button, &QPushButton::clicked, this, [this] {
      auto upgrading = state_->upgrade();
      Q_UNUSED(upgrading);
    });
    break;
  case ConnectorPanelAction::upgradeQueued:
    // Returns at once, since the hint sets its own name and `button` is still null in this case.
    return new QueuedHint(
        i18n::tr(u"system_upgrade_queued_hint", {{QStringLiteral("version"), latest}}), parent);
  }
  button->setObjectName(actionName(action));
  return button;
}

void ConnectorPanel::showActions() {
  const QList<ConnectorPanelAction> actions = state_->actions();
  const QString latest = state_->latestVersion();
  // The version is compared too, because it is part of the texts: with the same single upgrade
  // action, going from 1.2 to 1.3 needs a new label. When only busy changes, the widgets stay and
  // their spinners are not restarted.
  if (actions != shownActions_ || latest != shownLatest_) {
    // A pressed button may be the one being replaced: it goes once its click is over.
    for (QWidget* w : std::as_const(actionWidgets_)) {
      // Hidden right away, because deleteLater keeps the old widget alive until control is back in
      // the event loop, and it would show next to its replacement.
      w->hide();
      w->deleteLater();
    }
    actionWidgets_.clear();
    for (ConnectorPanelAction action : actions) {
      QWidget* w = buildAction(action);
      actionsColumn_->addWidget(w);
      actionWidgets_ << w;
    }
    shownActions_ = actions;
    shownLatest_ = latest;
  }
  // Done outside the condition, so that both kept and newly made buttons follow the busy state.
  // The queued hint is not a button and is left out by actionButtons().
  for (ConnectorActionButton* button : actionButtons())
    button->setBusy(state_->busy());
  // Without actions the card would be an empty frame.
  actionsCard_->setVisible(!actions.isEmpty());
}

} // namespace yorb::connector
