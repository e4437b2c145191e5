/*
 * Draws one client's install as a dialog that keeps no phase of its own: what it shows is worked
 * out from the install flow. A button click calls the flow, the flow changes its phase, message,
 * progress or detail, and a change in one of these runs refresh(), which sets the widgets again.
 * The dialog builder makes the flow and hands it to the view, which becomes its parent. Done,
 * Close and the keyboard exit tell the flow to close before they dismiss the route.
 */
#include "connector/ui/AgentClientInstallDialog.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::AppIcon;
using Phase = AgentClientInstallPhase;

constexpr int kPhaseIconSize = 48;
constexpr int kIconButtonSize = 18;
// The prerequisite warning and the finished install; the theme names no such colours.
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kGreen(0x2E, 0x9E, 0x5B);

// A rounded box with a fill and a faint border in one colour.
class TintedBox : public QWidget {
public:
  TintedBox(QColor fill, QColor border, QWidget* parent)
      : QWidget(parent), fill_(fill), border_(border) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1));
    p.setBrush(fill_);
    // A pen of width 1 reaches half a pixel to each side of its path. For a box 100 wide the path
    // runs from 0.5 to 99.5, so the line covers whole pixels and stays inside the widget instead
    // of being cut at its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

private:
  QColor fill_;
  QColor border_;
};

// Gives the box its layout and one label, and returns the label for refresh() to fill. Call it
// once per box, since a widget takes only one layout.
QLabel* boxText(QWidget* box, const QColor& color) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 10);
  auto* label = new QLabel(box);
  // The detail is arbitrary text; as plain text, a "<" in it is shown as it is and not read as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFont(theme::monospaceFontFor(t.text.bodySmall.withSize(12)));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  column->addWidget(label);
  return label;
}

QPushButton* phaseButton(const QString& text, const char* name, bool filled,
                         std::optional<AppIcon> icon, QWidget* parent) {
  const theme::Theme& t = core::currentDialogTheme();
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(t.font(t.text.labelLarge));
  button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
  if (icon) {
    button->setIcon(
        core::glyphIcon(*icon, kIconButtonSize, filled ? t.colors.onPrimary : t.colors.primary));
    button->setIconSize(QSize(kIconButtonSize, kIconButtonSize));
  }
  return button;
}

} // namespace

// Builds the widgets of all phases up front and leaves it to refresh() to choose the visible ones.
// The flow must not be null or have another owner.
AgentClientInstallView::AgentClientInstallView(AgentClientInstallFlow* flow,
                                               std::function<void()> close, QWidget* parent)
    : QWidget(parent), flow_(flow), close_(std::move(close)) {
  setObjectName(QStringLiteral("agentClientInstallView"));
  // The flow now dies with the view. The view's members go before its children, so the notifiers
  // are released while the flow they watch is still alive.
  flow_->setParent(this);
  const theme::Theme& t = core::currentDialogTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);

  icon_ = new core::IconView(AppIcon::terminal, kPhaseIconSize, this);
  icon_->setObjectName(QStringLiteral("agentClientInstallIcon"));
  spinner_ = new core::CircularProgressIndicator(kPhaseIconSize - 8, 3.5, this);
  spinner_->setObjectName(QStringLiteral("agentClientInstallSpinner"));
  spinner_->setFixedSize(kPhaseIconSize, kPhaseIconSize);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  column->addSpacing(12);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("agentClientInstallMessage"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignHCenter);
  column->addWidget(message_);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("agentClientInstallProgress"));
  bar_->setTextVisible(false);
  bar_->setFixedHeight(4);
  // The track colour is translucent, so it is written as #AARRGGBB; the default name() would drop
  // the alpha. The chunk uses the primary colour as it is.
  bar_->setStyleSheet(
      QStringLiteral("QProgressBar { border: none; border-radius: 2px; background: %1; }"
                     "QProgressBar::chunk { border-radius: 2px; background: %2; }")
          .arg(theme::withOpacity(t.colors.primary, 0.16).name(QColor::HexArgb),
               t.colors.primary.name()));
  column->addSpacing(12);
  column->addWidget(bar_);

  errorBox_ = new TintedBox(theme::withOpacity(t.colors.error, 0.08),
                            theme::withOpacity(t.colors.error, 0.35), this);
  errorBox_->setObjectName(QStringLiteral("agentClientInstallError"));
  errorText_ = boxText(errorBox_, t.colors.error);
  prerequisiteBox_ = new TintedBox(theme::withOpacity(t.colors.onSurface, 0.05),
                                   theme::withOpacity(t.colors.outline, 0.35), this);
  prerequisiteBox_->setObjectName(QStringLiteral("agentClientInstallPrerequisite"));
  prerequisiteText_ = boxText(prerequisiteBox_, t.colors.onSurface);
  column->addSpacing(12);
  column->addWidget(errorBox_);
  column->addWidget(prerequisiteBox_);

  start_ = phaseButton(i18n::tr(u"agent_client_install_start"), "agentClientInstallStart", true,
                       AppIcon::download, this);
  cancel_ = phaseButton(i18n::tr(u"common_cancel"), "agentClientInstallCancel", false, {}, this);
  installPrerequisites_ = phaseButton(i18n::tr(u"system_install_dependency"),
                                      "agentClientInstallPrerequisites", true, {}, this);
  recheck_ = phaseButton(i18n::tr(u"agent_client_install_recheck"), "agentClientInstallRecheck",
                         false, AppIcon::refresh, this);
  // Outlined: the text button's look with a border.
  recheck_->setStyleSheet(
      QStringLiteral("QPushButton { border: 1px solid %1; }")
          .arg(theme::withOpacity(t.colors.outline, 0.6).name(QColor::HexArgb)));
  leaveError_ =
      phaseButton(i18n::tr(u"common_cancel"), "agentClientInstallLeaveError", false, {}, this);
  retry_ = phaseButton(i18n::tr(u"common_retry"), "agentClientInstallRetry", true, AppIcon::refresh,
                       this);
  done_ =
      phaseButton(i18n::tr(u"common_done"), "agentClientInstallDone", true, AppIcon::check, this);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  // This is also the order on screen. A box layout gives hidden buttons no space, so the ones
  // visible in a phase close up at the right, behind the stretch.
  for (QPushButton* b :
       {start_, cancel_, installPrerequisites_, recheck_, leaveError_, retry_, done_})
    buttons->addWidget(b);
  column->addSpacing(16);
  column->addLayout(buttons);

  QPointer<AgentClientInstallFlow> f = flow_;
  auto start = [f] {
    if (f) f->startInstall();
  };
  connect(start_, &QPushButton::clicked, this, start);
  connect(recheck_, &QPushButton::clicked, this, start);
  connect(retry_, &QPushButton::clicked, this, start);
  connect(cancel_, &QPushButton::clicked, this, [f] {
    if (f) f->cancel();
  });
  connect(installPrerequisites_, &QPushButton::clicked, this, [f] {
    if (f) f->installPrerequisites();
  });
  connect(leaveError_, &QPushButton::clicked, this, [f] {
    if (f) f->leaveError();
  });
  // The flow is closed first, because close_ may take down the dialog this view is in. With an
  // empty close_ just the flow is closed.
  connect(done_, &QPushButton::clicked, this, [this] {
    flow_->close();
    if (close_) close_();
  });

  // A notifier reports later changes only and stops when it is destroyed, so the handles are kept
  // in notifiers_ and refresh() is called once by hand for the state the flow starts in.
  auto changed = [this] { refresh(); };
  notifiers_.push_back(flow_->phase.addNotifier(changed));
  notifiers_.push_back(flow_->message.addNotifier(changed));
  notifiers_.push_back(flow_->progress.addNotifier(changed));
  notifiers_.push_back(flow_->detail.addNotifier(changed));
  refresh();
}

// Sets the widgets from the flow's current values and keeps nothing from the last run, so it may
// run several times for one step of the flow. For example, installing with progress 0 shows the
// spinner, a bar without a value and Cancel; the boxes and the other buttons are hidden.
void AgentClientInstallView::refresh() {
  const theme::Theme& t = core::currentDialogTheme();
  const Phase phase = flow_->phase.value();
  const bool busy =
      phase == Phase::checking || phase == Phase::installingPrereq || phase == Phase::installing;
  spinner_->setVisible(busy);
  icon_->setVisible(!busy);
  switch (phase) {
  case Phase::prerequisiteMissing:
    icon_->setIcon(AppIcon::warningAmber);
    icon_->setColor(kOrange);
    break;
  case Phase::done:
    icon_->setIcon(AppIcon::checkCircle);
    icon_->setColor(kGreen);
    break;
  case Phase::error:
    icon_->setIcon(AppIcon::errorOutline);
    icon_->setColor(t.colors.error);
    break;
  // This is the idle look. The busy phases come here too, but their icon is hidden.
  default:
    icon_->setIcon(AppIcon::terminal);
    icon_->setColor(t.colors.primary);
    break;
  }

  message_->setText(flow_->shownMessage());
  theme::TextStyle style = t.text.bodyMedium.withSize(13);
  style.color =
      phase == Phase::error ? t.colors.error : theme::withOpacity(t.colors.onSurface, 0.8);
  core::applyTextStyle(message_, style);

  // Narrower than busy: checking shows the spinner but no bar.
  const bool barShown = phase == Phase::installing || phase == Phase::installingPrereq;
  bar_->setVisible(barShown);
  // Progress is a fraction, shown in thousandths: 0.25 becomes 250 of 1000. Zero counts as not
  // known yet, and the range 0 to 0 makes Qt draw a moving busy bar instead of an empty one.
  if (flow_->progress.value() > 0) {
    bar_->setRange(0, 1000);
    bar_->setValue(int(flow_->progress.value() * 1000));
  } else {
    bar_->setRange(0, 0);
  }

  const QString detail = flow_->detail.value();
  // Both boxes get the same text and the phase decides which one is seen. An empty detail hides
  // the box too, so no empty frame is left.
  errorBox_->setVisible(phase == Phase::error && !detail.isEmpty());
  prerequisiteBox_->setVisible(phase == Phase::prerequisiteMissing && !detail.isEmpty());
  errorText_->setText(detail);
  prerequisiteText_->setText(detail);

  // With a prerequisite missing, exactly one of two buttons shows: install it if the flow offers
  // that, otherwise recheck.
  const bool offers = flow_->offersPrerequisiteInstall();
  start_->setVisible(phase == Phase::idle);
  cancel_->setVisible(busy);
  installPrerequisites_->setVisible(phase == Phase::prerequisiteMissing && offers);
  recheck_->setVisible(phase == Phase::prerequisiteMissing && !offers);
  leaveError_->setVisible(phase == Phase::error);
  retry_->setVisible(phase == Phase::error);
  done_->setVisible(phase == Phase::done);
  // The dialog's height follows what the phase shows.
  if (core::ModalRoute* route = core::enclosingRoute(parentWidget())) {
    // Old cached sizes are dropped before the route lays out again, or the new height could come
    // from the last phase. The route is null in the first refresh(), which the constructor runs
    // before the content is in the dialog.
    core::invalidateLayouts(route);
    route->layoutContent();
  }
}

core::Task<void> showAgentClientInstallDialog(const QWidget* context,
                                              ConnectorController* controller, QString clientId,
                                              QString label, std::function<void()> onInstalled) {
  return showAgentClientInstallDialog(context, AgentClientInstallSteps::of(controller),
                                      std::move(clientId), std::move(label),
                                      std::move(onInstalled));
}

core::Task<void> showAgentClientInstallDialog(const QWidget* context, AgentClientInstallSteps steps,
                                              QString clientId, QString label,
                                              std::function<void()> onInstalled) {
  core::DialogBuilder builder = [steps = std::move(steps), clientId = std::move(clientId),
                                 label = std::move(label),
                                 onInstalled = std::move(onInstalled)](core::DialogContext& ctx) {
    const theme::Theme& t = core::currentDialogTheme();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("agentClientInstallDialog"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* titleIcon = new core::IconView(AppIcon::download, 24, content);
    titleIcon->setColor(t.colors.primary);
    titleRow->addWidget(titleIcon, 0, Qt::AlignVCenter);
    auto* title = new QLabel(
        i18n::tr(u"agent_client_install_title", {{QStringLiteral("label"), label}}), content);
    title->setObjectName(QStringLiteral("agentClientInstallTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    core::applyTextStyle(title, t.dialog.title);
    titleRow->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(titleRow);

    auto* flow = new AgentClientInstallFlow(steps, clientId, label);
    flow->onInstalled = onInstalled;
    QPointer<core::ModalRoute> guard = route;
    auto* view = new AgentClientInstallView(
        flow,
        [guard] {
          if (guard) guard->dismiss();
        },
        content);
    column->addWidget(view);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, content), false);

    QPushButton* close = core::makeDialogButton(i18n::tr(u"common_close"), ctx.isCompact());
    close->setObjectName(QStringLiteral("agentClientInstallClose"));
    QPointer<AgentClientInstallFlow> f = flow;
    auto closeDialog = [f, guard] {
      // Work already started goes on; its result no longer changes anything.
      if (f) f->close();
      if (guard) guard->dismiss();
    };
    QObject::connect(close, &QPushButton::clicked, route, closeDialog);
    // Covers a route that closes in a way other than closeDialog. After closeDialog or Done the
    // flow may get a second close() here, so close() must allow repeats. With the flow as
    // receiver, the connection ends when the flow is gone.
    QObject::connect(route, &core::ModalRoute::closed, flow, [f] {
      if (f) f->close();
    });
    panel->addAction(close);
    // The keyboard exit runs the same closeDialog as the button, so it too closes the flow before
    // the route.
    return core::dialogKeyboardShortcuts(panel, closeDialog, {}, false);
  };
  // The dialog's own exits use dismiss() and give no bool, so the result is dropped; the task
  // simply ends when the dialog has.
  core::Task<std::optional<bool>> showing = core::showRootDialog<bool>(context, std::move(builder));
  co_await showing;
}

} // namespace yorb::connector
