/*
 * Shows the agents as tiles, grouped by category or by host, and passes taps, drops and toolbar
 * actions on to the tab's controller. Changes to the agents, the categories or the view mode start
 * a zero-length timer, whose timeout replaces the whole body; presence changes only update the
 * tiles in place. Each view mode keeps its own scroll position, which is saved while the user
 * scrolls and restored after a rebuild. Drops are resolved by id against the current lists,
 * because the tiles and boxes hold data from the time they were built.
 */
#include "agents/ui/AgentsTabPage.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "agents/AgentsTabSections.h"
#include "agents/ui/AgentActionSheet.h"
#include "agents/ui/AgentSectionBox.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"
#include "im/sessions/AgentPresenceStore.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::agents {

// The controller, its services and the feature flags may each be absent; the page then still
// builds, with an empty body if there are no agents to show.
AgentsTabPage::AgentsTabPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), controller_(registry.find<AgentsTabController>()),
      flags_(registry.find<core::FeatureFlagService>()) {
  setObjectName(QStringLiteral("agentsTabPage"));
  // Key events reach keyPressEvent only while the page or something inside it has the focus, so
  // the page must be able to take it for F5 to work.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"ai_agents_title"), false, this);
  auto* actions = new QWidget(bar);
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  viewSwitch_ =
      new core::IconButton(theme::AppIcon::computer, i18n::tr(u"ai_agents_view_by_host"), actions);
  viewSwitch_->setObjectName(QStringLiteral("agentsViewSwitch"));
  auto* manage = new core::IconButton(theme::AppIcon::category,
                                      i18n::tr(u"ai_agent_category_manage"), actions);
  manage->setObjectName(QStringLiteral("agentsCategoryManage"));
  refresh_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), actions);
  refresh_->setObjectName(QStringLiteral("agentsRefresh"));
  auto* add = new core::IconButton(theme::AppIcon::add, i18n::tr(u"ai_agents_create"), actions);
  add->setObjectName(QStringLiteral("agents-add-button"));
  row->addWidget(viewSwitch_);
  row->addWidget(manage);
  row->addWidget(refresh_);
  row->addWidget(add);
  // The actions take the place that balances the (hidden) back arrow.
  if (auto* barRow = qobject_cast<QHBoxLayout*>(bar->layout()))
    if (QLayoutItem* balance = barRow->itemAt(2); balance && balance->widget()) {
      QWidget* old = balance->widget();
      // replaceWidget hands back the layout item of the replaced widget, which the caller must
      // delete. The widget itself is not deleted with it and stays a child of the bar, hence the
      // hide().
      delete barRow->replaceWidget(old, actions);
      old->hide();
    }
  column->addWidget(bar);
  connect(viewSwitch_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->toggleViewMode();
  });
  connect(manage, &QAbstractButton::clicked, this, [] {
    if (core::Router* router = core::Router::root())
      router->toNamed(QStringLiteral("/agent/categories"));
  });
  connect(refresh_, &QAbstractButton::clicked, this, &AgentsTabPage::runReload);
  connect(add, &QAbstractButton::clicked, this, [this] {
    // The entries run later, from the open sheet, so they hold a guarded pointer and do nothing
    // once the controller is gone.
    QPointer<AgentsTabController> tab = controller_;
    QList<core::ActionSheetItem> items{{i18n::tr(u"ai_agent_quick_entry"),
                                        theme::AppIcon::autorenew,
                                        [tab] {
                                          if (tab) {
                                            auto opening = tab->openQuickSetup();
                                            Q_UNUSED(opening);
                                          }
                                        }},
                                       {i18n::tr(u"ai_agents_create"), theme::AppIcon::add, [tab] {
                                          if (tab) {
                                            auto opening = tab->openCreate();
                                            Q_UNUSED(opening);
                                          }
                                        }}};
    auto showing = core::showActionSheet(this, std::move(items));
    Q_UNUSED(showing);
  });

  scroll_ = core::makeVerticalScrollArea(nullptr, this);
  scroll_->setObjectName(QStringLiteral("agentsScroll"));
  column->addWidget(scroll_, 1);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // shownMode_ is -1 during a rebuild; changes of the bar in that time must not overwrite the
    // saved position.
    if (shownMode_ != 0 && shownMode_ != 1) return;
    scrollByMode_[shownMode_] = value;
    if (controller_) controller_->storeScroll(shownMode_, value);
  });

  // One rebuild per turn of the loop, whatever changed.
  later_.setSingleShot(true);
  later_.setInterval(0);
  connect(&later_, &QTimer::timeout, this, &AgentsTabPage::rebuild);
  // Starting a pending single-shot timer only restarts it. If a reload changes the own agents, the
  // shared agents and the categories in one turn, the three calls still end in one rebuild.
  const auto schedule = [this] { later_.start(); };
  if (controller_) {
    notifiers_.push_back(controller_->viewMode.addNotifier(schedule));
    if (AgentService* service = controller_->agentService()) {
      notifiers_.push_back(service->agents.addNotifier(schedule));
      notifiers_.push_back(service->sharedAgents.addNotifier(schedule));
    }
    if (AgentCategoryService* service = controller_->categoryService())
      notifiers_.push_back(service->categories.addNotifier(schedule));
  }
  if (controller_) {
    // Read before the first rebuild() below, which takes the position to restore from
    // scrollByMode_.
    scrollByMode_[0] = controller_->storedScroll(0);
    scrollByMode_[1] = controller_->storedScroll(1);
  }
  if (auto* im = registry.find<im::ImService>())
    notifiers_.push_back(
        im->agentPresence().agentPresenceRevision.addNotifier([this] { refreshPresence(); }));
  // Built directly rather than through the timer, so the page has its body when the constructor
  // returns.
  rebuild();
}

AgentsTabPage::~AgentsTabPage() {
  // The callbacks capture this page. Dropping them first means that no change can call into it
  // while its members and child widgets are being destroyed.
  notifiers_.clear();
}

QList<AgentTile*> AgentsTabPage::tiles() const {
  // The search is recursive, so it also finds tiles in nested category boxes. A replaced body has
  // already been taken out of the scroll area and its tiles no longer count.
  return scroll_->findChildren<AgentTile*>();
}

void AgentsTabPage::runReload() {
  if (!controller_) return;
  refresh_->setBusy(true);
  QPointer<core::IconButton> button = refresh_;
  auto reloading = controller_->reload();
  // The button and the task are parameters, not captures: a coroutine keeps its parameters in its
  // own frame, while captures live in the lambda object, which is gone when runReload returns. The
  // button is guarded because the page may be closed before the reload ends.
  auto done = [](QPointer<core::IconButton> b, core::Task<void> t) -> core::Task<void> {
    co_await std::move(t);
    if (b) b->setBusy(false);
  };
  auto finishing = done(button, std::move(reloading));
  Q_UNUSED(finishing);
}

void AgentsTabPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    runReload();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Updates the existing tiles instead of rebuilding, so the scroll position and a running drag are
// left alone. Tiles of other provider types show no dot and are skipped; setOnline does nothing
// when the value is unchanged.
void AgentsTabPage::refreshPresence() {
  if (!controller_) return;
  for (AgentTile* tile : tiles())
    if (tile->agent().providerType == kAgentApiAgent)
      tile->setOnline(controller_->isAgentOnline(tile->agent()));
}

// Returns a copy, so the result stays valid when the lists change. Own agents are searched first
// and win if an id is in both lists.
std::optional<Agent> AgentsTabPage::agentById(const QString& id) const {
  if (!controller_ || !controller_->agentService()) return std::nullopt;
  AgentService* service = controller_->agentService();
  for (const Agent& a : service->agents.value())
    if (a.id == id) return a;
  for (const Agent& a : service->sharedAgents.value())
    if (a.id == id) return a;
  return std::nullopt;
}

void AgentsTabPage::dropOnTile(const QString& draggedId, const QString& categoryId, int index) {
  const std::optional<Agent> agent = agentById(draggedId);
  // An agent that was removed while it was being dragged is no longer found, and the drop then
  // does nothing.
  if (!agent || !controller_) return;
  auto moving = controller_->reorderAgent(*agent, categoryId, index);
  Q_UNUSED(moving);
}

void AgentsTabPage::dropOnSection(const QString& draggedId, const QString& categoryId) {
  const std::optional<Agent> agent = agentById(draggedId);
  if (!agent || !controller_) return;
  auto moving = controller_->moveAgentToCategory(*agent, categoryId);
  Q_UNUSED(moving);
}

// Computed anew on each call from the current values, so a drag is judged by the present tree and
// not by the one the boxes were built from. Without a category service the agents are grouped
// against an empty category list.
QList<AgentsCategorySection> AgentsTabPage::categorySections() const {
  AgentService* service = controller_ ? controller_->agentService() : nullptr;
  AgentCategoryService* categories = controller_ ? controller_->categoryService() : nullptr;
  if (!service) return {};
  return buildCategorySections(allTabAgents(service->agents.value(), service->sharedAgents.value()),
                               categories ? categories->categories.value()
                                          : QList<AgentCategory>());
}

void AgentsTabPage::dropCategory(const QString& targetId, const QString& draggedId,
                                 const QString& parentId) {
  if (!controller_) return;
  // The same function decides in acceptsCategory whether a box takes the drag, so the answer
  // during the drag and the action at the drop follow one rule. A reorder passes on a complete
  // order, a move the new parent and the index in it; for kind none nothing happens.
  const CategoryDrop drop = categoryDropOn(categorySections(), targetId, draggedId, parentId);
  if (drop.kind == CategoryDrop::Kind::reorder) {
    auto reordering = controller_->reorderCategories(drop.order);
    Q_UNUSED(reordering);
  } else if (drop.kind == CategoryDrop::Kind::move) {
    auto moving = controller_->moveCategory(draggedId, drop.parentId, drop.index);
    Q_UNUSED(moving);
  }
}

// Needs a controller: buildBody calls this only when there are agents, and those come from the
// controller's service. `voiceShort` selects the short provider label and also marks the view by
// host, where tiles take no drops.
QWidget* AgentsTabPage::buildTiles(const QList<Agent>& agents, const QString& categoryId,
                                   bool voiceShort, int gap, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* flow = new AgentFlowLayout(gap, holder);
  for (int i = 0; i < agents.size(); ++i) {
    const Agent& agent = agents[i];
    // The index counts within this group, not across the page: the first tile of every group has
    // index 0, and a drop on it reports 0 together with the group's category.
    auto* tile = new AgentTile(agent, i, controller_->isAgentOnline(agent),
                               controller_->providerLabel(agent, voiceShort), holder);
    // The lambda copies the agent, since the list that the reference points into does not outlive
    // the build.
    tile->onTap = [this, agent] { openActionSheet(agent); };
    // Arranging stays in the view by category: a reorder there would move the agent out of its
    // category.
    if (!voiceShort)
      tile->onReorder = [this, categoryId](const QString& id, int index) {
        dropOnTile(id, categoryId, index);
      };
    flow->addWidget(tile);
  }
  return holder;
}

QWidget* AgentsTabPage::buildBody() {
  // Created without a parent; the scroll area takes ownership in setWidget.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("agentsBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(14);
  AgentService* service = controller_ ? controller_->agentService() : nullptr;
  const QList<Agent> all =
      service ? allTabAgents(service->agents.value(), service->sharedAgents.value())
              : QList<Agent>();
  if (all.isEmpty()) {
    body->setObjectName(QStringLiteral("agentsEmpty"));
    column->addStretch(1);
    auto* icon = new core::IconView(theme::AppIcon::smartToy, 56, body);
    icon->setColor(core::themeOf(this).colors.primary);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new core::ThemedLabel(
        i18n::tr(u"ai_agents_empty"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(600); }, body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new core::ThemedLabel(
        i18n::tr(u"ai_agents_empty_hint"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
        body);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* quick = new AgentQuickEntryButton(
        [tab = controller_]() -> AgentsTabController* { return tab.data(); }, body);
    column->addWidget(quick, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return body;
  }
  // The list is not empty here, so the controller exists and needs no further check.
  const bool byHost = controller_->viewMode.value() == 1;
  if (byHost) {
    for (const AgentsHostSection& host : buildHostSections(all)) {
      // Agents without a hostname appear as bare tiles, with no titled box around them.
      if (host.hostname.isEmpty()) {
        column->addWidget(buildTiles(host.agents, QString(), true, 8, body));
        continue;
      }
      auto* box = new AgentSectionBox(host.hostname, true, false, body);
      box->setObjectName(QStringLiteral("agentsHost_") + host.hostname);
      box->column()->addWidget(buildTiles(host.agents, QString(), true, 8, box));
      column->addWidget(box);
    }
  } else {
    const QList<AgentsCategorySection> sections = categorySections();
    // A std::function because the lambda calls itself for child sections. It may capture by
    // reference as it runs only within this method; the handlers it puts on the boxes live longer
    // and copy what they need.
    std::function<QWidget*(const AgentsCategorySection&, bool, QWidget*)> build =
        [&](const AgentsCategorySection& s, bool nested, QWidget* parent) -> QWidget* {
      auto* box = new AgentSectionBox(
          s.uncategorized ? i18n::tr(u"ai_agents_uncategorized") : s.title, false, nested, parent);
      box->setObjectName(QStringLiteral("agentsSection_") + s.categoryId);
      if (!s.uncategorized) {
        // `s` refers into the local section list, so the handlers below get their own copies of
        // the id and the name.
        const QString id = s.categoryId;
        const QString name = s.title;
        // A drag needs a parent id even at the top level, where the section's own is empty; "0"
        // stands in for it.
        box->category =
            CategoryDragData{s.node, s.parentId.isEmpty() ? QStringLiteral("0") : s.parentId};
        box->enableCategoryDrag();
        box->onRename = [this, id, name] {
          if (!controller_) return;
          auto renaming = controller_->promptRenameCategory(id, name);
          Q_UNUSED(renaming);
        };
        box->acceptsCategory = [this, id](const QString& dragged, const QString& parent) {
          return categoryDropOn(categorySections(), id, dragged, parent).kind !=
                 CategoryDrop::Kind::none;
        };
        box->onCategoryDrop = [this, id](const QString& dragged, const QString& parent) {
          dropCategory(id, dragged, parent);
        };
        box->setAcceptDrops(true);
      }
      if (!s.agents.isEmpty())
        box->column()->addWidget(buildTiles(s.agents, s.categoryId, false, nested ? 6 : 8, box));
      for (const AgentsCategorySection& child : s.children)
        box->column()->addWidget(build(child, true, box));
      // Only a section without child sections takes agents on its box as a whole. In one that has
      // children, an agent can still be dropped on a tile, which also gives it a position.
      if (s.children.isEmpty()) {
        const QString target = s.categoryId;
        box->agentTarget = target;
        box->acceptsAgent = [this, target](const QString& id) {
          const std::optional<Agent> agent = agentById(id);
          // Refuses an agent that is already in this category, so such a drop causes no move. The
          // stored id is trimmed first: " 7 " counts as being in "7".
          return agent && text::trimmed(agent->categoryId) != target;
        };
        box->onAgentDrop = [this, target](const QString& id) { dropOnSection(id, target); };
        box->setAcceptDrops(true);
      }
      return box;
    };
    for (const AgentsCategorySection& s : sections)
      column->addWidget(build(s, false, body));
  }
  column->addStretch(1);
  return body;
}

void AgentsTabPage::rebuild() {
  ++rebuilds_;
  // Any mode other than 1, and a missing controller, count as the view by category.
  const int mode = controller_ && controller_->viewMode.value() == 1 ? 1 : 0;
  // The button shows the view it switches to, not the current one: a folder while grouped by host,
  // a computer while grouped by category.
  viewSwitch_->setIcon(
      mode == 1 ? theme::AppIcon::folder : theme::AppIcon::computer,
      i18n::tr(mode == 1 ? u"ai_agents_view_by_category" : u"ai_agents_view_by_host"));
  // Taken now and passed to the restoring lambda by value, together with the mode it belongs to.
  const int keep = scrollByMode_[mode];
  shownMode_ = -1; // the old body's scroll changes while it goes are not this view's
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    // Deletion waits for the event loop, as code of one of the old widgets may still be running.
    old->deleteLater();
  }
  scroll_->setWidget(buildBody());
  // The new body has its height only after the layout has run; until the position is restored,
  // the moves of the bar are the layout's, not the user's.
  QTimer::singleShot(0, this, [this, keep, mode] {
    // setValue clamps to the new range, and shownMode_ is still -1 here, so the clamped value is
    // not saved. With 900 kept and a body that now scrolls only to 600, the bar goes to 600 and
    // 900 stays stored until the user scrolls.
    scroll_->verticalScrollBar()->setValue(keep);
    shownMode_ = mode;
  });
}

void AgentsTabPage::openActionSheet(const Agent& agent) {
  auto opening = runActionSheet(agent);
  Q_UNUSED(opening);
}

// Takes the agent by value: the coroutine outlives the call, and a rebuild while the sheet is open
// can destroy the tile whose handler supplied it.
core::Task<void> AgentsTabPage::runActionSheet(Agent agent) {
  co_await core::bindTo(this);
  if (!controller_) co_return;
  AgentSheetState state;
  state.agent = agent;
  state.own = controller_->isOwnAgent(agent);
  state.online = controller_->isAgentOnline(agent);
  state.providerLabel = controller_->providerLabel(agent);
  // Sharing is offered only if a handler is set, the flags are available and the flag is on.
  const bool shareEnabled = onShare && flags_ && flags_->isEnabled(u"agent_share");
  state.actions = agentSheetActions(state.own, agent.providerType, shareEnabled);
  // `state` is moved from here; the steps below use the separate `agent` copy.
  auto choosing = chooseAgentAction(this, std::move(state));
  const std::optional<AgentSheetAction> chosen = co_await std::move(choosing);
  // Any amount of time may pass while the sheet is open, so the controller is checked again along
  // with a dismissal.
  if (!chosen || !controller_) co_return;
  switch (*chosen) {
  case AgentSheetAction::newChat:
    co_await controller_->openChat(agent);
    break;
  case AgentSheetAction::profile:
    co_await controller_->openProfile(agent);
    break;
  case AgentSheetAction::configure:
    co_await controller_->openEdit(agent);
    break;
  case AgentSheetAction::scopes:
    co_await controller_->openScopes(agent);
    break;
  case AgentSheetAction::connectionSecurity:
    co_await controller_->openConnectionSecurity(agent);
    break;
  case AgentSheetAction::share:
    // Ownership is asked again at the moment of the choice, not taken from the state built before
    // the sheet opened.
    if (onShare && controller_->isOwnAgent(agent)) onShare(agent);
    break;
  }
}

} // namespace yorb::agents
