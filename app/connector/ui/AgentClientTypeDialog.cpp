/*
 * Shows the agents of one client type and asks for the name of a new one. The type view works out
 * its content from the controller's agents, probe rows and installed clients, makes one row per
 * deployed agent or extra probe, and starts over when one of the three changes. Its signals drive
 * the frame around it: one refits the scroll area, the other shows or hides the Install button.
 * Row buttons call the caller's hooks, while the footer buttons end the dialog with a choice. The
 * name dialog returns the trimmed name, or nothing when dismissed.
 */
#include "connector/ui/AgentClientTypeDialog.h"

#include "connector/local/ConnectorController.h"
#include "connector/ui/AgentPanel.h"
#include "connector/ui/RelayGatewayDialogs.h"
#include "core/i18n/Translations.h"
#include "core/theme/TextStyles.h"
#include "core/ui/DialogParts.h"
#include "core/ui/FocusOnceShown.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::Theme;

constexpr int kListMaxHeight = 360;

// The style is a function of the theme, not a fixed value, so the label can pick its look again
// when the theme changes.
QLabel* styledLabel(const QString& text, core::ThemedLabel::StylePicker style, QWidget* parent) {
  auto* label = new core::ThemedLabel(text, std::move(style), parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A detail line in the monospace face; it follows the theme like the other labels.
class MonospaceLine : public QLabel {
public:
  MonospaceLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    restyle();
  }

protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
    return QLabel::event(event);
  }

private:
  // Compares before it sets: setPalette() sends a PaletteChange that comes back through event() to
  // this method. The second pass finds the colour already right and stops; without the check it
  // would go on calling itself.
  void restyle() {
    const Theme& t = core::themeOf(this);
    const theme::TextStyle style = t.text.bodySmall.withSize(11);
    const QFont font = theme::monospaceFontFor(style);
    if (this->font() != font) setFont(font);
    QPalette palette = this->palette();
    if (palette.color(QPalette::WindowText) != t.colors.onSurfaceVariant) {
      palette.setColor(QPalette::WindowText, t.colors.onSurfaceVariant);
      setPalette(palette);
    }
  }
};

// The list's scroll area: as tall as its rows at its width, up to the limit, scrolling beyond.
class FittedScroll : public QScrollArea {
public:
  explicit FittedScroll(QWidget* parent) : QScrollArea(parent) {}
  // The rows wrap, so their height depends on the width and is asked for at the viewport's width.
  // The result is kept between 1 and 360: rows of 200 give 200, rows of 900 give 360 and a scroll
  // bar, an empty view gives 1.
  void fit() {
    QWidget* view = widget();
    if (!view) return;
    const int width = qMax(1, viewport()->width());
    int wanted = view->layout() && view->layout()->hasHeightForWidth()
                     ? view->layout()->totalHeightForWidth(width)
                     : view->sizeHint().height();
    wanted = qMin(kListMaxHeight, qMax(1, wanted));
    // A new height sends another resizeEvent(), which calls fit() again; setting it only when it
    // differs ends that round.
    if (height() != wanted) setFixedHeight(wanted);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    fit();
  }
};

} // namespace

// --- dot ---

AgentStatusDot::AgentStatusDot(QColor color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
  setFixedSize(10, 10);
}

void AgentStatusDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawEllipse(QRectF(1, 1, 8, 8));
}

// --- rows ---

AgentClientRow::AgentClientRow(const ClientTypeContent::Deployed& deployed,
                               const ClientTypeDialogHooks& hooks, QWidget* parent)
    : QWidget(parent) {
  // Points into `deployed`, which is only borrowed, so it must not be kept past the constructor.
  // Null means the agent has no probe and gets no detail lines.
  const ConnectorAgentProbe* probe = deployed.probe ? &*deployed.probe : nullptr;
  // Has to run first: it makes buttons_ and sets name_, both used below.
  build(agentMapName(deployed.agent), deployedAgentDotColor(deployed.agent, probe),
        deployedAgentLine(deployed.agent), probe ? probeDetailLines(*probe) : QStringList());
  auto* column = new QVBoxLayout(buttons_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  column->addLayout(row);
  column->addStretch(1);
  restart_ = new core::IconButton(theme::AppIcon::autorenew, i18n::tr(u"system_restart"), buttons_);
  restart_->setObjectName(QStringLiteral("agentRestart"));
  remove_ =
      new core::IconButton(theme::AppIcon::deleteForever, i18n::tr(u"system_remove"), buttons_);
  remove_->setObjectName(QStringLiteral("agentRemove"));
  remove_->setIconColor(core::themeOf(this).colors.error);
  row->addWidget(restart_);
  row->addWidget(remove_);
  // The hooks get nothing but the name, so a row without one can't be restarted or removed.
  const bool named = !name_.isEmpty();
  restart_->setEnabled(named);
  remove_->setEnabled(named);
  // Name and hooks are copied into the handlers, as `hooks` belongs to the caller and may be gone
  // by the time of a click. An empty hook makes the click do nothing.
  const QString name = name_;
  const auto restart = hooks.restart;
  const auto remove = hooks.remove;
  connect(restart_, &core::IconButton::clicked, this, [restart, name] {
    if (restart) restart(name);
  });
  connect(remove_, &core::IconButton::clicked, this, [remove, name] {
    if (remove) remove(name);
  });
}

AgentClientRow::AgentClientRow(const ConnectorAgentProbe& probe, QWidget* parent)
    : QWidget(parent) {
  // A bare probe gives a read-only row: build() makes buttons_, but it stays empty.
  build(probe.agentName.trimmed(), agentStatusColor(probe.status), agentStatusText(probe.status),
        probeDetailLines(probe));
}

// The part both constructors share. It installs the row's layout, so it runs once per row, and it
// keeps the labels that line() and detailLines() read back.
void AgentClientRow::build(const QString& name, const QColor& dot, const QString& line,
                           const QStringList& details) {
  name_ = name;
  setObjectName(QStringLiteral("agentClientRow_") + name);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(10);
  auto* dotColumn = new QVBoxLayout;
  dotColumn->setContentsMargins(0, 5, 0, 0);
  dot_ = new AgentStatusDot(dot, this);
  dotColumn->addWidget(dot_);
  dotColumn->addStretch(1);
  row->addLayout(dotColumn);

  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  QLabel* title = styledLabel(
      name,
      [](const Theme& t) {
        return t.text.bodyLarge.withSize(14).withWeight(500).withColor(t.colors.onSurface);
      },
      this);
  title->setObjectName(QStringLiteral("agentClientRowName"));
  text->addWidget(title);
  line_ = styledLabel(
      line,
      [](const Theme& t) {
        return t.text.bodySmall.withSize(12).withColor(t.colors.onSurfaceVariant);
      },
      this);
  line_->setObjectName(QStringLiteral("agentClientRowLine"));
  text->addWidget(line_);
  // Without details the block is left out, as its top margin would add a gap for nothing.
  if (!details.isEmpty()) {
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, 4, 0, 0);
    block->setSpacing(1);
    for (const QString& detail : details) {
      auto* label = new MonospaceLine(detail, this);
      details_ << label;
      block->addWidget(label);
    }
    text->addLayout(block);
  }
  text->addStretch(1);
  row->addLayout(text, 1);
  buttons_ = new QWidget(this);
  row->addWidget(buttons_);
}

QString AgentClientRow::line() const {
  return line_->text();
}

QStringList AgentClientRow::detailLines() const {
  QStringList out;
  for (const QLabel* label : details_)
    out << label->text();
  return out;
}

// --- content ---

AgentClientTypeView::AgentClientTypeView(ConnectorController* controller, AgentClientType type,
                                         ClientTypeDialogHooks hooks, QWidget* parent)
    : QWidget(parent), controller_(controller), type_(std::move(type)), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("agentClientTypeView"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  column_->setAlignment(Qt::AlignTop);
  if (controller_) {
    const auto later = [this] { rebuild(); };
    notifiers_.push_back(controller_->agents.addNotifier(later));
    notifiers_.push_back(controller_->probeRows.addNotifier(later));
    notifiers_.push_back(controller_->installedClients.addNotifier(later));
  }
  rebuild();
}

AgentClientTypeView::~AgentClientTypeView() {
  // Ends the notifications before any member is destroyed, so no change can run rebuild() on a
  // view half gone.
  notifiers_.clear();
}

void AgentClientTypeView::rebuild() {
  // Taken before content_ is overwritten, to tell at the end whether the offer changed: false to
  // true sends the signal, true to true doesn't.
  const bool offered = content_.offersInstall;
  content_ = controller_
                 ? clientTypeContent(controller_->agents.value(), controller_->probeRows.value(),
                                     controller_->installedClients.value(), type_)
                 : ClientTypeContent{};
  // Plain delete takes the old rows out of the layout at once; with deleteLater() they would still
  // stand there when the new ones go in.
  for (AgentClientRow* row : std::as_const(rows_))
    delete row;
  rows_.clear();
  delete empty_;
  empty_ = nullptr;
  if (!content_.emptyText.isEmpty()) {
    empty_ = styledLabel(
        content_.emptyText,
        [](const Theme& t) { return t.text.bodyMedium.withColor(t.colors.onSurfaceVariant); },
        this);
    empty_->setObjectName(QStringLiteral("agentClientTypeEmpty"));
    column_->addWidget(empty_);
  }
  for (const ClientTypeContent::Deployed& deployed : std::as_const(content_.deployed)) {
    auto* row = new AgentClientRow(deployed, hooks_, this);
    column_->addWidget(row);
    rows_ << row;
  }
  for (const ConnectorAgentProbe& probe : std::as_const(content_.extraProbes)) {
    auto* row = new AgentClientRow(probe, this);
    column_->addWidget(row);
    rows_ << row;
  }
  updateGeometry();
  // Sent when the new rows are in place. The run from the constructor comes before anyone can
  // connect, so whoever makes the view has to read content() and size it once by itself.
  Q_EMIT rebuilt();
  if (offered != content_.offersInstall) Q_EMIT offersInstallChanged(content_.offersInstall);
}

// --- the dialogs ---

core::Task<ClientTypeDialogChoice> showClientTypeDialog(const QWidget* context,
                                                        ConnectorController* controller,
                                                        AgentClientType type, bool creating,
                                                        ClientTypeDialogHooks hooks) {
  core::DialogBuilder builder = [controller, type, creating,
                                 hooks](core::DialogContext& ctx) -> QWidget* {
    const Theme& t = core::currentDialogTheme();
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("agentClientTypeDialog"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.spacing.l);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(t.spacing.m);
    titleRow->addWidget(new AgentClientIconView(type, 28, true, body));
    QLabel* title = styledLabel(
        type.label, [](const Theme& th) { return th.dialog.title; }, body);
    title->setObjectName(QStringLiteral("agentClientTypeTitle"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* view = new AgentClientTypeView(controller, type, hooks);
    auto* scroll = new FittedScroll(body);
    scroll->setObjectName(QStringLiteral("agentClientTypeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(view);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns the widget's background filling on, so this has to come after it to let
    // the dialog's surface show through.
    view->setAutoFillBackground(false);
    scroll->fit();
    // Rows come and go as probes arrive; the height follows once they are laid out.
    QPointer<FittedScroll> fitted = scroll;
    QObject::connect(view, &AgentClientTypeView::rebuilt, scroll, [fitted] {
      // At this point the new rows are in the layout but not yet laid out, so the fit waits for
      // the next turn of the event loop. The list may be gone by then, hence the guard.
      QTimer::singleShot(0, fitted, [fitted] {
        if (fitted) fitted->fit();
      });
    });
    column->addWidget(scroll);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::wide, body), false);

    QPushButton* close = core::makeDialogButton(i18n::tr(u"system_close"), compact);
    close->setObjectName(QStringLiteral("agentClientTypeClose"));
    QPushButton* install = core::makeDialogButton(i18n::tr(u"system_install"), compact);
    install->setObjectName(QStringLiteral("agentClientTypeInstall"));
    // The view has already run its first rebuild(), so the first state is read here; the signal
    // reports later changes.
    install->setVisible(view->content().offersInstall);
    QObject::connect(view, &AgentClientTypeView::offersInstallChanged, install,
                     [install](bool offers) { install->setVisible(offers); });
    QPushButton* add = relayDialogFilledButton(i18n::tr(u"system_add_new"));
    add->setObjectName(QStringLiteral("agentClientTypeAdd"));
    add->setIcon(core::glyphIcon(theme::AppIcon::add, 18, t.colors.onPrimary));
    // `creating` is the state at the time of the call; the button doesn't follow it while the
    // dialog is open.
    add->setEnabled(!creating);
    QObject::connect(close, &QPushButton::clicked, route,
                     [route] { route->pop(ClientTypeDialogChoice::close); });
    QObject::connect(install, &QPushButton::clicked, route,
                     [route] { route->pop(ClientTypeDialogChoice::install); });
    QObject::connect(add, &QPushButton::clicked, route, [route, add] {
      add->clearFocus();
      route->pop(ClientTypeDialogChoice::add);
    });
    panel->addAction(close);
    panel->addAction(install);
    panel->addAction(add);
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
  };
  core::Task<std::optional<ClientTypeDialogChoice>> shown =
      core::showRootDialog<ClientTypeDialogChoice>(context, std::move(builder));
  const std::optional<ClientTypeDialogChoice> choice = co_await shown;
  // A dialog dismissed without a choice, as by the keyboard, counts as close, so callers have no
  // empty value to handle.
  co_return choice.value_or(ClientTypeDialogChoice::close);
}

core::Task<std::optional<QString>> showAddAgentDialog(AgentPanel* owner, AgentClientType type,
                                                      QString initialName) {
  // The panel may be destroyed while the dialog is open, so it is reached through a guarded
  // pointer.
  QPointer<AgentPanel> panelGuard = owner;
  core::DialogBuilder builder = [panelGuard, type,
                                 initialName](core::DialogContext& ctx) -> QWidget* {
    const Theme& t = core::currentDialogTheme();
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("addAgentDialog"));
    panel->setTitle(i18n::tr(u"system_add_type_agent", {{QStringLiteral("label"), type.label}}));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(t.spacing.xs + 2);
    QLabel* label = styledLabel(
        i18n::tr(u"system_name"),
        [](const Theme& th) { return th.text.labelLarge.withColor(th.colors.onSurfaceVariant); },
        body);
    column->addWidget(label);
    // The field, its text and its focus live exactly as long as the dialog.
    auto* field = new QLineEdit(initialName, body);
    field->setObjectName(QStringLiteral("addAgentName"));
    field->setFont(t.font(t.text.bodyLarge));
    field->setMinimumHeight(40);
    label->setBuddy(field);
    column->addWidget(field);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), false);

    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    cancel->setObjectName(QStringLiteral("addAgentCancel"));
    QPushButton* create = relayDialogFilledButton(i18n::tr(u"system_create"));
    create->setObjectName(QStringLiteral("addAgentCreate"));
    const auto creating = [panelGuard] { return panelGuard && panelGuard->creating(); };
    // Create needs a name that isn't blank and no creation already running. textChanged doesn't
    // fire for the text given to the field's constructor, so refresh() is called once by hand.
    const auto refresh = [create, field, creating] {
      create->setEnabled(!field->text().trimmed().isEmpty() && !creating());
    };
    refresh();
    QObject::connect(field, &QLineEdit::textChanged, create, refresh);
    // Lets Create turn on or off when a creation starts or ends elsewhere. `create` is the
    // receiver, so a panel that outlives the dialog no longer reaches the deleted button and
    // field.
    if (panelGuard)
      QObject::connect(panelGuard.data(), &AgentPanel::creatingChanged, create, refresh);
    // Checks the rule again, because Enter in the field comes here without passing the button,
    // disabled or not. The name is returned trimmed: "  bot " gives "bot".
    const auto submit = [route, field, creating] {
      const QString name = field->text().trimmed();
      if (name.isEmpty() || creating()) return;
      route->pop(name);
    };
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(create, &QPushButton::clicked, route, submit);
    QObject::connect(field, &QLineEdit::returnPressed, route, submit);
    panel->addAction(cancel);
    panel->addAction(create);
    auto* keys = core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
    route->setInitialFocus(field);
    // After the first frame, the whole name selected.
    core::focusOnceShown(field, route, [field] { field->selectAll(); });
    return keys;
  };
  core::Task<std::optional<QString>> shown =
      core::showRootDialog<QString>(owner, std::move(builder));
  // No value means the dialog was dismissed; a name that comes back is not blank.
  co_return co_await shown;
}

} // namespace yorb::connector
