/*
 * Shows an agent's bottom sheet and hands back the action the user tapped. chooseAgentAction()
 * gives a builder its own copy of the state; the builder lays out the header, introduction, notice
 * and buttons, and a button's click pops the route with its action, which becomes the coroutine's
 * result. The introduction takes another path: tapping it opens a dialog over the sheet, whose
 * outcome is dropped, so the sheet stays open. Chips and buttons paint themselves and read the
 * theme on each paint.
 */
#include "agents/ui/AgentActionSheet.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr QRgb kOnline = 0xFF00E676;
constexpr QRgb kOffline = 0xFFD4A11E;

// A small rounded chip: an optional dot, then the text.
class Chip : public QWidget {
public:
  // An invalid dot colour means no dot. The width is the text plus 8 px on either side, and 10
  // more for the dot and its gap: a 40 px text gives 56, or 66 with a dot. The font measured here
  // must stay the one paintEvent() draws with, or the text no longer fits its chip.
  Chip(QString text, QColor tint, QColor dot, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), tint_(std::move(tint)), dot_(std::move(dot)) {
    const theme::Theme& t = core::themeOf(this);
    const QFontMetrics fm(t.font(t.text.bodyLarge.withSize(11).withWeight(600)));
    setFixedSize(fm.horizontalAdvance(text_) + 16 + (dot_.isValid() ? 10 : 0), 22);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(tint_, 0.14));
    // The radius is half the fixed height of 22, which makes the ends full half circles.
    p.drawRoundedRect(QRectF(rect()), 11, 11);
    qreal x = 8;
    if (dot_.isValid()) {
      p.setBrush(dot_);
      p.drawEllipse(QRectF(x, (height() - 6) / 2.0, 6, 6));
      x += 10;
    }
    const theme::TextStyle style = t.text.bodyLarge.withSize(11).withWeight(600).withColor(tint_);
    p.setFont(t.font(style));
    p.setPen(style.color);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

private:
  QString text_;
  QColor tint_;
  QColor dot_;
};

// One action: its icon above its label (at most two lines).
class ActionButton : public QAbstractButton {
public:
  ActionButton(theme::AppIcon icon, const QString& label, QWidget* parent)
      : QAbstractButton(parent), icon_(icon) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves; without it the underMouse()
    // highlight in paintEvent() could stay stale.
    setAttribute(Qt::WA_Hover);
    // At this height the icon takes 10 to 36 and the label starts at 40, leaving it 30 px for its
    // lines.
    setMinimumHeight(72);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    if (isDown() || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
    core::paintIcon(p, QRectF((width() - 26) / 2.0, 10, 26, 26), icon_, 26, t.colors.primary);
    theme::TextStyle style = t.text.bodyLarge.withSize(11).withColor(t.colors.onSurface);
    QFont font = t.font(style);
    // Shrunk until the longest word fits the button.
    for (const QString& word : text().split(u' ')) {
      const qreal w = QFontMetricsF(font).horizontalAdvance(word);
      // Scales the font by available over needed width: in a 66 px button a 75 px word gets 60/75,
      // so 10 pt becomes 8 pt. Later words are measured in the font already shrunk, so one pass
      // over the words is enough.
      if (w > width() - 6 && w > 0) font.setPointSizeF(font.pointSizeF() * (width() - 6) / w);
    }
    p.setFont(font);
    p.setPen(style.color);
    p.drawText(QRectF(3, 40, width() - 6, height() - 42),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
  }

private:
  theme::AppIcon icon_;
};

// The whole introduction, over the sheet; a tap beside it, its button or Enter closes it.
core::Task<void> showIntroduction(QPointer<QWidget> context, QString name, QString intro) {
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) -> QList<QPushButton*> {
    core::ModalRoute* route = ctx.route();
    auto* ok = new QPushButton(i18n::tr(u"common_confirm"));
    ok->setObjectName(QStringLiteral("agentIntroConfirm"));
    QObject::connect(ok, &QPushButton::clicked, route, [route] { route->pop(std::any(true)); });
    // Qt has separate key codes for the main Return key and the keypad's Enter, so each needs its
    // own shortcut. The context limits both to the dialog's route and its children.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
      auto* enter = new QShortcut(QKeySequence(key), route);
      enter->setContext(Qt::WidgetWithChildrenShortcut);
      QObject::connect(enter, &QShortcut::activated, route,
                       [route] { route->pop(std::any(true)); });
    }
    return {ok};
  };
  core::DialogContentBuilder content = [intro](core::DialogContext&) -> QWidget* {
    auto* text = core::plainLabel(intro);
    text->setObjectName(QStringLiteral("agentIntroText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
  };
  // The pointer turns null once the widget is deleted; no dialog is opened then.
  if (!context) co_return;
  auto showing = core::showAppDialog<bool>(actions, content, context, name);
  co_await std::move(showing);
}

// The introduction's two lines; a tap opens the whole text.
class IntroLabel : public core::ThemedLabel {
public:
  IntroLabel(QString name, const QString& intro, QWidget* parent)
      : core::ThemedLabel(
            intro,
            [](const theme::Theme& th) {
              return th.text.bodyLarge.withSize(13).withColor(th.palette.secondaryText);
            },
            parent),
        name_(std::move(name)), intro_(intro) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the label counts as a tap, so dragging off it before letting go
    // cancels.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
      return core::ThemedLabel::mouseReleaseEvent(event);
    event->accept();
    // An event handler can't wait for a coroutine, so the task is left to run and its result is
    // not used.
    auto showing = showIntroduction(this, name_, intro_);
    Q_UNUSED(showing);
  }

private:
  QString name_;
  QString intro_;
};

// label is a translation key and name the suffix of the button's object name. Both point at string
// literals, so copies of the struct own nothing.
struct ActionLook {
  theme::AppIcon icon;
  const char16_t* label;
  const char* name;
};

ActionLook lookOf(AgentSheetAction action) {
  // There is no default branch, so a compiler that checks enum switches can report an action added
  // without a look. The return below serves only values that match no case.
  switch (action) {
  case AgentSheetAction::newChat:
    return {theme::AppIcon::chatBubbleOutline, u"ai_agent_action_new_chat", "newChat"};
  case AgentSheetAction::profile:
    return {theme::AppIcon::person, u"ai_agent_action_profile", "profile"};
  case AgentSheetAction::configure:
    return {theme::AppIcon::edit, u"ai_agent_action_config", "configure"};
  case AgentSheetAction::share:
    return {theme::AppIcon::share, u"ai_agent_action_share", "share"};
  case AgentSheetAction::scopes:
    return {theme::AppIcon::taskAlt, u"ai_agent_action_scope", "scopes"};
  case AgentSheetAction::connectionSecurity:
    return {theme::AppIcon::block, u"ai_agent_action_conn_security", "connectionSecurity"};
  }
  return {theme::AppIcon::info, u"", ""};
}

} // namespace

// The state comes by value because a coroutine goes on after its caller's expression has ended,
// when a reference could dangle.
core::Task<std::optional<AgentSheetAction>> chooseAgentAction(const QWidget* context,
                                                              AgentSheetState state) {
  core::DialogBuilder builder = [state](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    const theme::Theme& t = core::themeOf(route);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(12);
    column->addWidget(core::buildSheetDragHandle(route));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* name = new core::ElidedLabel(
        state.agent.agentName,
        [](const theme::Theme& th) { return th.text.titleLarge.withSize(18).withWeight(600); },
        body);
    name->setObjectName(QStringLiteral("agentSheetName"));
    // The stretch gives the name whatever width the fixed-size chips leave, and it is elided when
    // that is too little.
    header->addWidget(name, 1);
    if (!state.providerLabel.isEmpty())
      header->addWidget(new Chip(state.providerLabel, t.colors.primary, QColor(), body));
    if (state.agent.isMain)
      header->addWidget(new Chip(i18n::tr(u"ai_agent_status_main"), QColor::fromRgba(0xFFFF9800),
                                 QColor(), body));
    // Agents of other provider types get no presence chip, whatever state.online says.
    if (state.agent.providerType == kAgentApiAgent) {
      const QColor dot = QColor::fromRgba(state.online ? kOnline : kOffline);
      // Online, the text is a darker green than its dot; offline, both share one colour.
      auto* presence = new Chip(
          i18n::tr(state.online ? u"ai_agent_status_online" : u"ai_agent_status_offline"),
          state.online ? QColor::fromRgba(0xFF00A152) : QColor::fromRgba(kOffline), dot, body);
      presence->setObjectName(QStringLiteral("agentSheetPresence"));
      header->addWidget(presence);
    }
    column->addLayout(header);

    // An introduction of white space alone counts as none. The trimmed text serves both the short
    // label and the full dialog.
    const QString intro = text::trimmed(state.agent.introduction);
    if (!intro.isEmpty()) {
      auto* label = new IntroLabel(state.agent.agentName, intro, body);
      label->setObjectName(QStringLiteral("agentSheetIntro"));
      label->setWordWrap(true);
      // Cuts the label after two lines: with a line spacing of 17 px the limit is 36, two of them
      // spare.
      label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
      column->addWidget(label);
    }
    if (!state.own) {
      auto* notice = new QWidget(body);
      notice->setObjectName(QStringLiteral("agentSheetSharedNotice"));
      // A plain child widget paints no background of its own; this flag makes Qt fill it with the
      // palette's Window colour set below.
      notice->setAutoFillBackground(true);
      QPalette pal = notice->palette();
      pal.setColor(QPalette::Window, theme::withOpacity(t.colors.primary, 0.08));
      notice->setPalette(pal);
      auto* row = new QHBoxLayout(notice);
      row->setContentsMargins(12, 10, 12, 10);
      auto* icon = new core::IconView(theme::AppIcon::infoOutline, 18, notice);
      icon->setColor(t.colors.primary);
      row->addWidget(icon, 0, Qt::AlignTop);
      auto* text = new core::ThemedLabel(
          i18n::tr(u"ai_agent_shared_to_me_notice"),
          [](const theme::Theme& th) { return th.text.bodyLarge.withSize(13); }, notice);
      text->setWordWrap(true);
      row->addWidget(text, 1);
      column->addWidget(notice);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    // Buttons follow the order of state.actions and share the row equally through their stretch of
    // 1. More actions mean narrower buttons, and so perhaps smaller labels in ActionButton.
    for (AgentSheetAction action : state.actions) {
      const ActionLook look = lookOf(action);
      auto* button = new ActionButton(look.icon, i18n::tr(look.label), body);
      button->setObjectName(QStringLiteral("agentSheetAction_") + QLatin1String(look.name));
      // action is captured by value because the loop variable is gone by the time of the click.
      // The value popped must be an AgentSheetAction, the type showRootSheet() is asked for below.
      // With the route as context, the connection ends when the route is destroyed.
      QObject::connect(button, &QAbstractButton::clicked, route,
                       [route, action] { route->pop(std::any(action)); });
      actions->addWidget(button, 1);
    }
    column->addLayout(actions);

    auto* panel = core::buildBottomSheet(route, body);
    panel->setObjectName(QStringLiteral("agentActionSheet"));
    return panel;
  };
  auto choosing = core::showRootSheet<AgentSheetAction>(context, builder);
  co_return co_await std::move(choosing);
}

} // namespace yorb::agents
