// The eggs pond's dialogs: an egg's detail, the choice of the agent that takes it, and the agent
// selector over the choice.
#include "agents/EggsPondController.h"
#include "agents/ui/EggCardView.h"
#include "agents/ui/EggsPondPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::agents {

namespace {

constexpr int kDetailTile = 72;
constexpr int kOptionHeight = 56;
constexpr int kSelectorRowsShown = 6;

// The label is created without a parent; the layout it is added to gives it one. Its text cannot
// be selected, and it wraps unless the caller turns that off.
core::ThemedLabel* label(const QString& text, core::ThemedLabel::StylePicker style,
                         bool wrap = true) {
  auto* l = new core::ThemedLabel(text, std::move(style));
  l->setWordWrap(wrap);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

theme::TextStyle heading(const theme::Theme& t) {
  return t.text.titleSmall.withWeight(600);
}

// The emoji tile at a fixed size.
class EggTile : public QWidget {
public:
  EggTile(const Egg& egg, int size) : egg_(egg) { setFixedSize(size, size); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintEggTile(p, QRectF(rect()), egg_.emoji,
                 eggColor(egg_.color, core::themeOf(this).colors.primary));
  }

private:
  Egg egg_;
};

// A rounded tag: the vibe, or the install count as a badge.
QLabel* tag(const QString& text) {
  auto* l = label(
      text,
      [](const theme::Theme& t) { return t.text.labelMedium.withColor(t.colors.onSurfaceVariant); },
      false);
  l->setObjectName(QStringLiteral("egg_tag"));
  l->setContentsMargins(10, 3, 10, 3);
  const theme::Theme& t = core::currentDialogTheme();
  // The selector names the object, so the border stays on this label and is not inherited by child
  // widgets or its tooltip. The border colour is fixed here, when the tag is built.
  l->setStyleSheet(QStringLiteral("#egg_tag { border: 1px solid %1; border-radius: 11px; }")
                       .arg(t.colors.outline.name()));
  return l;
}

// The stretch takes the spare width, so the tag keeps its own size instead of being drawn out over
// the whole column.
QHBoxLayout* leftAligned(QWidget* widget) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(widget);
  row->addStretch(1);
  return row;
}

// --- the agent selector ---

class AgentOption : public QAbstractButton {
public:
  // Checked marks the agent already selected when the list opens. A click may toggle the flag, but
  // the choice is taken from the id bound to the click, not from the flag.
  AgentOption(const QString& text, bool selected) {
    setText(text);
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kOptionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {320, kOptionHeight}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    // The checked fill wins over the hover tint; a plain row paints no background.
    if (isChecked() || underMouse())
      p.fillRect(rect(), isChecked() ? t.colors.primaryContainer
                                     : theme::withOpacity(t.colors.onSurface, 0.05));
    const QColor ink = isChecked() ? t.colors.onPrimaryContainer : t.colors.onSurface;
    const QFont font = t.font(t.text.bodyLarge);
    p.setFont(font);
    p.setPen(ink);
    // A checked row keeps 48 px free on the right: the 24 px check mark starts 40 px from the
    // edge, which leaves 8 px between it and the text.
    const int right = isChecked() ? 48 : 16;
    const QRect textBox(16, 0, width() - 16 - right, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    if (isChecked())
      core::paintIcon(p, QRectF(width() - 40, (height() - 24) / 2.0, 24, 24), theme::AppIcon::check,
                      24, t.colors.primary);
  }
};

// The id the user picked among `agents` (in label order), none when dismissed.
core::Task<std::optional<QString>> showAgentSelector(const QWidget* context, QList<Agent> agents,
                                                     QString selectedId) {
  // The sort works on this function's own copy, so the caller's order and indexes stay as they
  // are. The labels are compared by character code, which puts "Zed" before "alpha"; agents with
  // equal labels keep their given order.
  std::stable_sort(agents.begin(), agents.end(), [](const Agent& a, const Agent& b) {
    return EggsPondController::agentLabel(a) < EggsPondController::agentLabel(b);
  });
  // The builder owns copies of the list and the id, so it does not depend on this coroutine's
  // variables.
  core::DialogBuilder builder = [agents, selectedId](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("egg_market_agent_selector"));
    panel->setTitle(i18n::tr(u"eggs_pond_select_agent_label"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stays 0 when no agent has selectedId, and the list then opens at its top.
    int selectedIndex = 0;
    for (int i = 0; i < agents.size(); ++i) {
      const Agent& agent = agents[i];
      const bool selected = agent.id == selectedId;
      if (selected) selectedIndex = i;
      auto* option = new AgentOption(EggsPondController::agentLabel(agent), selected);
      option->setObjectName(QStringLiteral("egg_market_agent_option_") + agent.id);
      const QString id = agent.id;
      // The popped value is a QString, the type that showRootDialog() is asked for below. With the
      // route as context, the connection ends when the route is destroyed.
      QObject::connect(option, &QAbstractButton::clicked, route,
                       [route, id] { route->pop(std::any(id)); });
      column->addWidget(option);
    }
    scroll->setWidget(rows);
    // Three agents give 168 px; ten give 336 px, and the rest is reached by scrolling.
    scroll->setFixedHeight(kOptionHeight * std::min<int>(int(agents.size()), kSelectorRowsShown));
    QPointer<QScrollArea> shown = scroll;
    // Centre the selected row once the list has its size.
    QTimer::singleShot(0, scroll, [shown, selectedIndex] {
      if (!shown) return;
      QScrollBar* bar = shown->verticalScrollBar();
      const int viewport = shown->viewport()->height();
      // Puts the row's middle at the middle of the viewport, then clamps. With ten rows and a 336
      // px viewport, row 5 gives 280 - 140 = 140, row 1 gives -84 and becomes 0, and row 9 gives
      // 364 and becomes 224, the end of the range.
      const int offset = selectedIndex * kOptionHeight - (viewport - kOptionHeight) / 2;
      bar->setValue(std::clamp(offset, bar->minimum(), bar->maximum()));
    });
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, scroll), false);
    return core::dialogKeyboardShortcuts(panel, [route] { route->dismiss(); });
  };
  core::Task<std::optional<QString>> shown = core::showRootDialog<QString>(context, builder);
  co_return co_await shown;
}

// --- the agent choice dialog ---

// The picker field: the selected agent's label with a drop-down arrow.
class PickerField : public QAbstractButton {
public:
  PickerField() {
    setObjectName(QStringLiteral("egg_market_agent_picker_field"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {320, 48}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(QPen(hasFocus() ? t.colors.primary : t.colors.outline, 1));
    p.setBrush(t.input.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.input.radius,
                      t.input.radius);
    const QFont font = t.font(t.text.bodyLarge);
    p.setFont(font);
    p.setPen(t.colors.onSurface);
    // The text ends 40 px before the edge and the 24 px arrow starts at 36, so a long label is
    // elided before it meets the arrow.
    const QRect textBox(12, 0, width() - 12 - 40, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    core::paintIcon(p, QRectF(width() - 36, (height() - 24) / 2.0, 24, 24),
                    theme::AppIcon::arrowDropDown, 24, t.colors.onSurfaceVariant);
  }
};

// What the choice dialog shows for its selection; lives as a child of the dialog.
class AgentChoice : public QObject {
public:
  // The agents must not be empty, because show() and selectedIsSkill() index the list with
  // selected_ unchecked. showEggAgentChoiceDialog() ensures this by returning early.
  AgentChoice(QWidget* owner, QList<Agent> agents) : QObject(owner), agents_(std::move(agents)) {}

  QList<Agent> agents_;
  // Index into agents_, in the order the caller gave, not in the selector's label order.
  int selected_ = 0;
  // These four point at widgets of the dialog and are filled in while it is built; show() uses
  // them without a null check.
  core::DialogPanel* panel_ = nullptr;
  PickerField* field_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* confirm_ = nullptr;

  bool selectedIsSkill() const {
    return EggsPondController::isCodingClientType(agents_[selected_].agentClientType);
  }
  // Brings title, field, hint and button in line with the selected agent. A coding client gets the
  // texts for installing a skill, another agent those for hatching a new one. It runs once at the
  // end of building and again after each completed pick.
  void show() {
    const bool skill = selectedIsSkill();
    const QString name = EggsPondController::agentLabel(agents_[selected_]);
    panel_->setTitle(i18n::tr(skill ? u"eggs_pond_install_dialog_title_skill"
                                    : u"eggs_pond_install_dialog_title"));
    field_->setText(name);
    field_->update();
    hint_->setText(i18n::tr(skill ? u"eggs_pond_install_hint_skill_target"
                                  : u"eggs_pond_install_hint_hatch_new",
                            {{QStringLiteral("agent"), name}}));
    confirm_->setText(
        i18n::tr(skill ? u"eggs_pond_install_confirm_skill" : u"eggs_pond_install_confirm"));
    confirm_->setEnabled(true);
  }
  // Opens the selector over the dialog and takes over its answer. The user may leave it open for
  // long, and the code after the wait uses members, so the coroutine is bound to this object
  // before anything else.
  core::Task<void> pick() {
    co_await core::bindTo(this);
    core::Task<std::optional<QString>> selector =
        showAgentSelector(field_, agents_, agents_[selected_].id);
    const std::optional<QString> id = co_await selector;
    // Dismissing the selector keeps the earlier selection and the texts as they are.
    if (!id) co_return;
    // The answer is looked up by id because the selector shows a sorted copy: with agents B, A the
    // user's click on the first row means A, which is index 1 here.
    for (int i = 0; i < agents_.size(); ++i)
      if (agents_[i].id == *id) selected_ = i;
    show();
  }
};

} // namespace

// Yields install when the user confirms, and no value when the dialog is closed, cancelled or
// otherwise dismissed. It starts no install itself; the caller acts on the result. The installing
// flag is taken once, when the dialog is opened, and disables the install button.
core::Task<std::optional<EggDetailDialogResult>> showEggDetailDialog(const QWidget* context,
                                                                     Egg egg, bool installing) {
  core::DialogBuilder builder = [egg, installing](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    const theme::Theme& t = core::currentDialogTheme();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("egg_detail_dialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.spacing.m);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(t.spacing.s);
    titleRow->addWidget(label(i18n::tr(u"eggs_pond_detail_title"),
                              [](const theme::Theme& th) { return th.text.titleLarge; }),
                        1);
    auto* close = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_cancel"));
    close->setObjectName(QStringLiteral("egg_detail_close"));
    QObject::connect(close, &core::IconButton::clicked, route, [route] { route->dismiss(); });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    auto* head = new QHBoxLayout;
    head->setSpacing(t.spacing.l);
    head->addWidget(new EggTile(egg, kDetailTile), 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(t.spacing.xs);
    facts->addWidget(label(
        egg.name, [](const theme::Theme& th) { return th.text.titleMedium.withWeight(700); }));
    facts->addWidget(label(i18n::tr(u"eggs_pond_detail_version",
                                    {{QStringLiteral("version"), QString::number(egg.version)}}),
                           [](const theme::Theme& th) {
                             return th.text.bodyMedium.withColor(th.colors.onSurfaceVariant);
                           }));
    facts->addLayout(
        leftAligned(tag(i18n::tr(u"eggs_pond_detail_install_count",
                                 {{QStringLiteral("count"), QString::number(egg.installCount)}}))));
    // Keeps the facts together at the top when the tile beside them is taller.
    facts->addStretch(1);
    head->addLayout(facts, 1);
    column->addLayout(head);

    // A vibe of blanks counts as none, and the heading is left out along with the tag.
    if (!egg.vibe.trimmed().isEmpty()) {
      column->addWidget(label(i18n::tr(u"eggs_pond_detail_vibe"), heading));
      column->addLayout(leftAligned(tag(egg.vibe.trimmed())));
    }
    column->addWidget(label(i18n::tr(u"eggs_pond_detail_description"), heading));
    auto* description =
        label(egg.description, [](const theme::Theme& th) { return th.text.bodyMedium; });
    description->setObjectName(QStringLiteral("egg_detail_description"));
    column->addWidget(description);

    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), true);
    auto* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    auto* install = core::makeDialogButton(i18n::tr(u"eggs_pond_install"), ctx.isCompact());
    install->setObjectName(QStringLiteral("egg_detail_install"));
    install->setIcon(core::glyphIcon(theme::AppIcon::download, 18, t.colors.primary));
    install->setEnabled(!installing);
    QObject::connect(install, &QPushButton::clicked, route,
                     [route] { route->pop(std::any(EggDetailDialogResult::install)); });
    panel->addAction(cancel);
    panel->addAction(install);
    return core::dialogKeyboardShortcuts(panel, [route] { route->dismiss(); });
  };
  core::Task<std::optional<EggDetailDialogResult>> shown =
      core::showRootDialog<EggDetailDialogResult>(context, builder);
  co_return co_await shown;
}

// The dialog starts with the first agent selected. A pick in the nested selector changes the state
// held in AgentChoice, and the agent is handed back when the user presses confirm; dismissing
// gives no value.
core::Task<std::optional<Agent>> showEggAgentChoiceDialog(const QWidget* context, Egg egg,
                                                          QList<Agent> agents) {
  if (agents.isEmpty()) co_return std::nullopt;
  core::DialogBuilder builder = [egg, agents](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    const theme::Theme& t = core::currentDialogTheme();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("egg_market_agent_choice_dialog"));
    auto* choice = new AgentChoice(panel, agents);
    choice->panel_ = panel;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.spacing.s);
    column->addWidget(label(
        egg.name, [](const theme::Theme& th) { return th.text.titleMedium.withWeight(700); }));
    column->addSpacing(t.spacing.xs);
    column->addWidget(label(i18n::tr(u"eggs_pond_select_agent_label"), [](const theme::Theme& th) {
      return th.text.labelLarge.withColor(th.colors.onSurfaceVariant);
    }));
    choice->field_ = new PickerField;
    column->addWidget(choice->field_);
    // Starts empty, like the confirm button's text below; show() fills in both.
    choice->hint_ = label(QString(), [](const theme::Theme& th) {
      return th.text.bodySmall.withColor(th.colors.onSurfaceVariant);
    });
    choice->hint_->setObjectName(QStringLiteral("egg_market_install_hint"));
    column->addWidget(choice->hint_);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), false);

    auto* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    choice->confirm_ = core::makeDialogButton(QString(), ctx.isCompact());
    choice->confirm_->setObjectName(QStringLiteral("egg_market_install_confirm"));
    QPointer<AgentChoice> state = choice;
    // The selection is read at the moment of the click, so the latest pick counts. The Agent is
    // copied into the result, which therefore does not depend on the dialog's state.
    QObject::connect(choice->confirm_, &QPushButton::clicked, route, [route, state] {
      if (state) route->pop(std::any(state->agents_[state->selected_]));
    });
    // The handler does not wait for the selector; pick() updates the dialog once the user has
    // answered.
    QObject::connect(choice->field_, &QAbstractButton::clicked, choice, [state] {
      if (!state) return;
      core::Task<void> picking = state->pick();
      Q_UNUSED(picking);
    });
    panel->addAction(cancel);
    panel->addAction(choice->confirm_);
    // Has to come after panel_, field_, hint_ and confirm_ are set, as it writes to each of them.
    choice->show();
    return core::dialogKeyboardShortcuts(panel, [route] { route->dismiss(); });
  };
  core::Task<std::optional<Agent>> shown = core::showRootDialog<Agent>(context, builder);
  co_return co_await shown;
}

} // namespace yorb::agents
