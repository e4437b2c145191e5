/*
 * Shows whom an agent is shared with and lets the user revoke a share or add a friend, who is
 * picked in a second bottom sheet. The controller holds the data; the sheet listens to its
 * loading, busy and shares properties and builds the list again when one changes, without patching
 * rows. A click therefore leaves the list alone: it starts a controller task, and the outcome
 * comes back through those properties. Both sheets are opened by coroutines that wait for their
 * route to close, and the picker's also returns the chosen friend's id.
 */
#include "agents/ui/AgentShareSheet.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kAvatar = 36;

// The colour is derived from the key, not the name, so it survives a rename. The avatar is handed
// just the initial that the controller works out, and the same letter is readable from outside as
// the "initial" property.
QWidget* avatarFor(const QString& key, const QString& name, const QString& url, QWidget* parent) {
  core::LetterAvatarConfig config;
  config.name = AgentShareController::initialOf(name);
  config.color = core::avatarColorFor(key);
  config.imageUrl = url;
  config.size = kAvatar;
  auto* avatar = new core::LetterAvatar(config, parent);
  avatar->setFixedSize(kAvatar, kAvatar);
  avatar->setObjectName(QStringLiteral("shareAvatar"));
  avatar->setProperty("initial", config.name);
  return avatar;
}

core::ThemedLabel* title(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text, [](const theme::Theme& t) { return t.text.bodyLarge.withSize(16).withWeight(600); },
      parent);
}

// One friend of the picker: a tap chooses it.
class FriendRow : public QAbstractButton {
public:
  FriendRow(const contacts::Friend& f, QWidget* parent) : QAbstractButton(parent) {
    const QString name = AgentShareController::friendName(f);
    setObjectName(QStringLiteral("shareFriend_") + f.userId);
    // The text is not drawn, since paintEvent() is replaced and a label shows the name; it still
    // gives the button its accessible name.
    setText(name);
    setCursor(Qt::PointingHandCursor);
    // Hover makes Qt repaint the row when the pointer enters or leaves, which the underMouse()
    // test in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 6, 20, 6);
    row->setSpacing(12);
    row->addWidget(avatarFor(f.userId, name, text::trimmed(f.avatarUrl), this));
    row->addWidget(new core::ThemedLabel(
                       name, [](const theme::Theme& t) { return t.text.bodyLarge; }, this),
                   1);
    // Runs after the avatar and label are added, since it reaches just the children that exist by
    // now. Mouse events pass through them to the row, so a tap anywhere on it counts as a click.
    // The explicit role keeps the children from inheriting the button's foreground role.
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->setForegroundRole(QPalette::WindowText);
    }
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    // An idle row paints nothing and lets the sheet show through; the avatar and the label paint
    // themselves on top in either case.
    if (!underMouse() && !isDown()) return;
    QPainter p(this);
    p.fillRect(rect(),
               theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
  }
};

QWidget* sheetPanel(core::ModalRoute* route, QWidget* body, qreal fraction, const char* name) {
  auto* panel = core::buildBottomSheet(route, body, fraction);
  panel->setObjectName(QLatin1String(name));
  return panel;
}

} // namespace

// The agent is moved into the controller, so the code below reads it back through
// controller_->agent() and must not use the parameter again.
AgentShareSheet::AgentShareSheet(Agent agent, AgentService* agents, AgentShareDirectory directory,
                                 QWidget* parent)
    : QWidget(parent),
      controller_(new AgentShareController(std::move(agent), agents, std::move(directory), this)) {
  setObjectName(QStringLiteral("agentShareSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(20, 0, 12, 0);
  auto* heading = title(
      i18n::tr(u"ai_agent_share_title", {{QStringLiteral("name"), controller_->agent().agentName}}),
      this);
  heading->setObjectName(QStringLiteral("agentShareTitle"));
  heading->setWordWrap(true);
  header->addWidget(heading, 1);
  auto* add = new QPushButton(i18n::tr(u"ai_agent_share_add"), this);
  add->setObjectName(QStringLiteral("agentShareAdd"));
  add->setProperty("variant", QStringLiteral("text"));
  add->setCursor(Qt::PointingHandCursor);
  add->setIcon(core::glyphIcon(theme::AppIcon::personAdd, 18, core::themeOf(this).colors.primary));
  connect(add, &QPushButton::clicked, this, &AgentShareSheet::openFriendPicker);
  addButton_ = add;
  header->addWidget(add);
  column->addLayout(header);

  const theme::Theme& t = core::themeOf(this);
  auto* notice = new QWidget(this);
  notice->setObjectName(QStringLiteral("agentShareNotice"));
  // A plain child widget does not paint its background by default; without this flag the Window
  // colour set below would have no effect. The divider further down needs it for the same reason.
  notice->setAutoFillBackground(true);
  QPalette pal = notice->palette();
  pal.setColor(QPalette::Window, theme::withOpacity(t.colors.primary, 0.08));
  notice->setPalette(pal);
  auto* noticeRow = new QHBoxLayout(notice);
  noticeRow->setContentsMargins(12, 10, 12, 10);
  auto* icon = new core::IconView(theme::AppIcon::infoOutline, 18, notice);
  icon->setColor(t.colors.primary);
  noticeRow->addWidget(icon, 0, Qt::AlignTop);
  auto* noticeText = new core::ThemedLabel(
      i18n::tr(u"ai_agent_share_notice"),
      [](const theme::Theme& th) { return th.text.bodyLarge.withSize(13); }, notice);
  noticeText->setWordWrap(true);
  noticeRow->addWidget(noticeText, 1);
  auto* noticeBox = new QHBoxLayout;
  noticeBox->setContentsMargins(20, 0, 20, 0);
  noticeBox->addWidget(notice);
  column->addLayout(noticeBox);

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, theme::withOpacity(t.colors.outline, 0.3));
  divider->setPalette(line);
  column->addWidget(divider);

  auto* listHolder = new QWidget(this);
  // rebuild() reaches the holder widget through this layout's parentWidget(), so the layout has to
  // stay installed on listHolder.
  list_ = new QVBoxLayout(listHolder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(listHolder);
  scroll->setMinimumHeight(120);
  // The list takes the spare height and scrolls, while the heading, the notice and the divider
  // stay visible.
  column->addWidget(scroll, 1);

  const auto again = [this] { rebuild(); };
  // A QPropertyNotifier unsubscribes when it is destroyed, so each one has to be kept for as long
  // as the sheet should react.
  notifiers_.push_back(controller_->loading.addNotifier(again));
  notifiers_.push_back(controller_->busy.addNotifier(again));
  notifiers_.push_back(controller_->shares.addNotifier(again));
  // addNotifier() does not call back for the present value, so the first build is made by hand. It
  // needs addButton_ and list_, which is why it comes after the layout code.
  rebuild();
  // Started after the notifiers are in place, so the changes it makes to the properties reach
  // rebuild(). Nothing waits for the task here.
  auto loading = controller_->loadShares();
  Q_UNUSED(loading);
}

// Unsubscribes while the sheet is still whole. The controller is created as its child and is
// deleted later, by the base class, when a property change must no longer call rebuild().
AgentShareSheet::~AgentShareSheet() {
  notifiers_.clear();
}

// Empties the list and fills it with exactly one of three contents: a spinner while loading, a
// text when there are no shares, or one row per share. It runs once for each property change, so
// it may run several times during one action.
void AgentShareSheet::rebuild() {
  const bool busy = controller_->busy.value();
  addButton_->setEnabled(!busy);
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The old row may be the one whose button is being handled: a click on revoke can change
      // busy and lead straight back here. deleteLater() keeps the sender alive until the event
      // loop runs again, and hide() takes it off the screen at once.
      w->hide();
      w->deleteLater();
    }
    // Deletes the layout item and not the widget it held. Stretches have no widget, so for them
    // this is the whole cleanup.
    delete item;
  }
  QWidget* holder = list_->parentWidget();
  // Loading is tested before the empty case, so a list that has not arrived yet shows the spinner
  // and not the "no shares" text.
  if (controller_->loading.value()) {
    auto* spinner = new core::CircularProgressIndicator(24, 2.5, holder);
    spinner->setObjectName(QStringLiteral("agentShareLoading"));
    list_->addWidget(spinner, 0, Qt::AlignHCenter);
    list_->addStretch(1);
    return;
  }
  const QStringList shares = controller_->shares.value();
  if (shares.isEmpty()) {
    auto* empty = new core::ThemedLabel(
        i18n::tr(u"ai_agent_share_empty"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
        holder);
    empty->setObjectName(QStringLiteral("agentShareEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(20, 16, 20, 16);
    list_->addWidget(empty);
    list_->addStretch(1);
    return;
  }
  for (const QString& id : shares) {
    auto* row = new QWidget(holder);
    row->setObjectName(QStringLiteral("agentShare_") + id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 6, 12, 6);
    line->setSpacing(12);
    const QString name = controller_->shareName(id);
    line->addWidget(avatarFor(id, name, controller_->shareAvatar(id), row));
    auto* label = new core::ThemedLabel(
        name, [](const theme::Theme& t) { return t.text.bodyLarge; }, row);
    label->setObjectName(QStringLiteral("agentShareName"));
    line->addWidget(label, 1);
    auto* revoke = new core::IconButton(theme::AppIcon::doNotDisturbOn, QString(), row);
    revoke->setObjectName(QStringLiteral("agentShareRevoke"));
    revoke->setIconColor(core::themeOf(this).colors.error);
    // While a change is running, the revoke buttons are disabled together with the add button; the
    // change of busy back to false builds them enabled again.
    revoke->setEnabled(!busy);
    // The lambda keeps a guarded pointer and its own copy of the id, so it depends on neither the
    // controller still being there nor the local list of shares.
    QPointer<AgentShareController> controller = controller_;
    connect(revoke, &QAbstractButton::clicked, this, [controller, id] {
      if (!controller) return;
      auto revoking = controller->revokeShare(id);
      Q_UNUSED(revoking);
    });
    line->addWidget(revoke);
    list_->addWidget(row);
  }
  // The stretch takes the height left over and keeps the rows at the top.
  list_->addStretch(1);
}

// A plain function for the clicked signal, which cannot await. The task's handle is dropped, and
// the picker's outcome shows up through the controller's properties.
void AgentShareSheet::openFriendPicker() {
  auto picking = runFriendPicker();
  Q_UNUSED(picking);
}

core::Task<void> AgentShareSheet::runFriendPicker() {
  // Comes ahead of the other waits, because the code after them goes on using this sheet's
  // controller.
  co_await core::bindTo(this);
  // The add button is already disabled while busy; the test also covers a call that does not come
  // from the button.
  if (controller_->busy.value()) co_return;
  auto choosing = chooseShareFriend(this, controller_->candidates());
  const std::optional<QString> chosen = co_await std::move(choosing);
  // A dismissed picker ends the task here, with the shares unchanged.
  if (!chosen) co_return;
  co_await controller_->grantShare(*chosen);
}

core::Task<void> openAgentShareSheet(const QWidget* context, Agent agent, AgentService* agents,
                                     AgentShareDirectory directory) {
  // The agent and the directory are captured by value and passed on as copies, so the builder does
  // not depend on the coroutine's parameters.
  core::DialogBuilder builder = [agent, agents, directory](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(core::buildSheetDragHandle(route));
    column->addWidget(new AgentShareSheet(agent, agents, directory, body), 1);
    return sheetPanel(route, body, 0.75, "agentShareSheetPanel");
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return;
  auto closing = core::awaitRouteResult(route);
  // The result is ignored: the task's completion just tells the caller that the sheet has closed.
  // Changes were already made while it was open.
  co_await std::move(closing);
}

// Returns the id of the tapped friend, or nothing when the picker is dismissed or could not be
// opened. The candidates are a snapshot, so friends added while it is open do not appear.
core::Task<std::optional<QString>> chooseShareFriend(const QWidget* context,
                                                     QList<contacts::Friend> candidates) {
  core::DialogBuilder builder = [candidates](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("agentShareFriendPicker"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    column->addWidget(core::buildSheetDragHandle(route));
    auto* heading = title(i18n::tr(u"ai_agent_share_picker_title"), body);
    heading->setContentsMargins(20, 0, 20, 0);
    column->addWidget(heading);
    // Without candidates there are no rows to tap, so the picker can end only with an empty
    // result.
    if (candidates.isEmpty()) {
      auto* empty = new core::ThemedLabel(
          i18n::tr(u"ai_agent_share_picker_empty"),
          [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
          body);
      empty->setObjectName(QStringLiteral("agentSharePickerEmpty"));
      empty->setAlignment(Qt::AlignCenter);
      empty->setContentsMargins(20, 16, 20, 16);
      column->addWidget(empty);
    } else {
      // Created without a parent; the scroll area takes ownership in setWidget().
      auto* holder = new QWidget;
      auto* rows = new QVBoxLayout(holder);
      rows->setContentsMargins(0, 0, 0, 0);
      rows->setSpacing(0);
      for (const contacts::Friend& f : candidates) {
        auto* row = new FriendRow(f, holder);
        const QString id = f.userId;
        // The id is popped as a QString because routeResultAs<QString>() reads it back below; keep
        // the two types the same. Using the route as context drops the connection when the route
        // goes away.
        QObject::connect(row, &QAbstractButton::clicked, route,
                         [route, id] { route->pop(std::any(id)); });
        rows->addWidget(row);
      }
      rows->addStretch(1);
      auto* scroll = new QScrollArea(body);
      scroll->setFrameShape(QFrame::NoFrame);
      scroll->setWidgetResizable(true);
      scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      scroll->setWidget(holder);
      column->addWidget(scroll, 1);
    }
    return sheetPanel(route, body, 0.7, "agentShareFriendPickerPanel");
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return std::nullopt;
  auto closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await std::move(closing);
  co_return core::routeResultAs<QString>(result);
}

} // namespace yorb::agents
