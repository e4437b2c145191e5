/*
 * Runs the agents tab as a set of coroutines over services that may be absent or go away while a
 * call is pending, which is why service pointers are tested again after an await. The start hook
 * reads the stored view mode, then either loads at once or follows the home shell's tab. A change
 * to a category or an agent is written first and then followed by a reload; the lists are not
 * patched locally. Page openers share one route helper, and those whose page can change agents
 * refresh the agent list when the route hands back control.
 */
#include "agents/AgentsTabController.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/sessions/AgentPresenceStore.h"

#include <algorithm>
#include <limits>

namespace yorb::agents {

namespace {

// The fixed texts of a failed agent move and re-sort.
const QString kMoveFailed = QStringLiteral("移动失败，请检查后端是否已更新");
const QString kSortFailed = QStringLiteral("排序失败");

// Returns a copy, so the record stays usable across an await in which the service may replace its
// list. Ids are compared exactly, without trimming.
std::optional<AgentCategory> categoryById(const QList<AgentCategory>& categories,
                                          const QString& id) {
  for (const AgentCategory& c : categories)
    if (c.id == id) return c;
  return std::nullopt;
}

QVariantMap agentTarget(const Agent& agent) {
  return QVariantMap{{QStringLiteral("agent_id"), agent.id},
                     {QStringLiteral("agent_name"), agent.agentName},
                     {QStringLiteral("provider_type"), agent.providerType}};
}

} // namespace

// Looks each service up once and holds it in a QPointer, which turns null when the service is
// destroyed. Three collaborators get defaults here; askText and ensurePrivateSession stay empty,
// so the rename prompt and openChat do nothing until they are assigned.
AgentsTabController::AgentsTabController(core::ServiceRegistry& registry,
                                         std::optional<HomeTabSource> homeTab, QObject* parent)
    : QObject(parent), agents_(registry.find<AgentService>()),
      categories_(registry.find<AgentCategoryService>()), im_(registry.find<im::ImService>()),
      auth_(registry.find<auth::AuthService>()), homeTab_(std::move(homeTab)) {
  showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
  openNamedRoute = [](QString name, QVariant arguments, QMap<QString, QString> parameters) {
    return openNamedRouteOnRoot(std::move(name), std::move(arguments), std::move(parameters));
  };
  preferences = [] { return core::Preferences::open(core::Preferences::Scope::profile); };
}

AgentsTabController::~AgentsTabController() = default;

AgentService* AgentsTabController::agentService() const {
  return agents_;
}

AgentCategoryService* AgentsTabController::categoryService() const {
  return categories_;
}

// ---- Loading -----------------------------------------------------------------------------------

void AgentsTabController::onInit() {
  // Runs ahead of any loading, so the lists arrive in a page that already has its stored mode.
  loadViewMode();
  if (!homeTab_) {
    initialLoad();
    return;
  }
  // The notifier has to be kept in a member: destroying a QPropertyNotifier unregisters its
  // callback, and later tab switches would go unnoticed.
  homeTabWorker_ = homeTab_->index.addNotifier([this] {
    // The owner is tested before the index is read, because the bindable refers to a property that
    // lives inside the owner.
    if (homeTab_->owner && homeTab_->index.value() == kAgentsHomeTab) reloadIfAgentsTabShown();
  });
  // The notifier reports only later changes, so the current tab is checked once here. On another
  // tab only the cached categories are restored, and the agents wait for the first switch. A
  // vanished owner counts as the tab being shown.
  if (!homeTab_->owner || homeTab_->index.value() == kAgentsHomeTab)
    reloadIfAgentsTabShown();
  else if (categories_)
    categories_->restoreCachedCategories();
}

// Cached categories come first, so that sections exist when the agents arrive. The agent list is
// awaited, while the final category refresh is started without waiting for it.
core::Task<void> AgentsTabController::initialLoad() {
  co_await core::bindTo(this);
  if (categories_) {
    auto restoring = categories_->restoreCachedCategories();
    co_await std::move(restoring);
  }
  if (agents_) {
    auto refreshing = agents_->refreshAgents();
    co_await std::move(refreshing);
  }
  if (categories_) categories_->refreshCategories();
}

core::Task<void> AgentsTabController::reload() {
  co_await core::bindTo(this);
  if (im_ && im_->isConnected() && im_->isAuthenticated()) im_->sendReAuth();
  if (categories_) {
    auto restoring = categories_->restoreCachedCategories();
    co_await std::move(restoring);
  }
  // Holds the category load started before the agents are awaited, so the two can overlap. The
  // task is awaited last, and reload ends only after both lists are through. The later test looks
  // at this optional and not at the service pointer, which may have become null in between.
  std::optional<core::Task<void>> categoriesLoad;
  if (categories_) categoriesLoad = categories_->refreshCategories();
  if (agents_) {
    auto refreshing = agents_->refreshAgents();
    co_await std::move(refreshing);
  }
  if (categoriesLoad) co_await std::move(*categoriesLoad);
}

core::Task<void> AgentsTabController::reloadIfAgentsTabShown() {
  co_await core::bindTo(this);
  // The order of the terms matters: the index is read only after the source and its owner are
  // known to exist.
  const bool shown = !homeTab_ || !homeTab_->owner || homeTab_->index.value() == kAgentsHomeTab;
  if (!shown) co_return;
  auto reloading = reload();
  co_await std::move(reloading);
}

// Drops the returned task, so callers go on at once and don't learn when the list has arrived.
// Categories are left alone.
void AgentsTabController::refreshAgents() {
  if (agents_) agents_->refreshAgents();
}

// ---- View mode ---------------------------------------------------------------------------------

std::shared_ptr<core::Preferences> AgentsTabController::preferenceStore() const {
  // Null covers both an unset source and a store that could not be opened, so callers need one
  // check. The source is asked on each access and the result is not kept.
  if (!preferences) return nullptr;
  return preferences().store;
}

void AgentsTabController::loadViewMode() {
  const std::shared_ptr<core::Preferences> store = preferenceStore();
  if (!store) return; // an unavailable store leaves the mode as it is
  viewMode = int(store->getInt(QLatin1String(kViewModeKey)).value_or(0));
}

// The mode changes before it is stored, so the view switches even if saving fails. Only 0 leads to
// 1; any other value goes back to 0.
void AgentsTabController::toggleViewMode() {
  const int next = viewMode.value() == 0 ? 1 : 0;
  viewMode = next;
  saveViewMode(next);
}

void AgentsTabController::saveViewMode(int value) {
  const std::shared_ptr<core::Preferences> store = preferenceStore();
  if (!store || !store->setInt(QLatin1String(kViewModeKey), value))
    core::writeLog(QStringLiteral("⚠️ [AgentsTab] The view mode could not be stored"));
}

// Mode 1 reads the host key and any other mode the category key. storeScroll makes the same
// choice, and the two must agree or a position would return in the wrong view.
int AgentsTabController::storedScroll(int mode) const {
  const std::shared_ptr<core::Preferences> store = preferenceStore();
  if (!store) return 0;
  const qint64 value =
      store->getInt(QLatin1String(mode == 1 ? kHostScrollKey : kCategoryScrollKey)).value_or(0);
  // Brings the 64-bit value into int range before the cast: -20 becomes 0, and 3000000000 becomes
  // 2147483647 where a plain cast would give a negative position.
  return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

void AgentsTabController::storeScroll(int mode, int value) {
  // Batched: the position changes with every step of the wheel.
  if (const std::shared_ptr<core::Preferences> store = preferenceStore())
    store->setIntBatched(QLatin1String(mode == 1 ? kHostScrollKey : kCategoryScrollKey), value);
}

// ---- Display questions -------------------------------------------------------------------------

bool AgentsTabController::isOwnAgent(const Agent& agent) const {
  if (!auth_) return false;
  const QString user = text::trimmed(auth_->currentUserId().value_or(QString()));
  // The empty test keeps a signed-out user from owning agents whose owner id is blank, since two
  // empty strings would compare equal. Both sides are trimmed, so " 42 " matches "42".
  return !user.isEmpty() && user == text::trimmed(agent.ownerId);
}

// Prefers live presence over the flag in the agent's record. The record decides when the id is
// blank, when there is no chat service, or when the presence store has no entry for the agent.
// Agents of other provider types are reported offline whatever their flag says.
bool AgentsTabController::isAgentOnline(const Agent& agent) const {
  if (agent.providerType != kAgentApiAgent) return false;
  const QString id = text::trimmed(agent.id);
  if (id.isEmpty() || !im_) return agent.online;
  const im::AgentPresenceStore& presence = im_->agentPresence();
  // Read so that a view observing this answer is rebuilt when presence changes.
  (void)presence.agentPresenceRevision.value();
  if (!presence.hasEntry(id)) return agent.online;
  return im_->isAgentOnline(id);
}

// Matches on a lower-cased copy but returns an unknown type in its own spelling: " Claude " gives
// the translated label, " MyBot " gives "MyBot".
QString AgentsTabController::clientTypeLabel(const QString& clientType) {
  const QString trimmed = text::trimmed(clientType);
  const QString type = trimmed.toLower();
  if (type.isEmpty()) return QString();
  if (type == u"claude") return i18n::tr(u"ai_agent_client_type_claude");
  if (type == u"codex") return i18n::tr(u"ai_agent_client_type_codex");
  if (type == u"gemini") return i18n::tr(u"ai_agent_client_type_gemini");
  if (type == u"hermes") return i18n::tr(u"ai_agent_client_type_hermes");
  if (type == u"openclaw") return i18n::tr(u"ai_agent_client_type_openclaw");
  if (type == u"qwen") return i18n::tr(u"ai_agent_client_type_qwen");
  if (type == u"reasonix") return i18n::tr(u"ai_agent_client_type_reasonix");
  if (type == u"deepseek") return i18n::tr(u"ai_agent_client_type_deepseek");
  if (type == u"opencode") return i18n::tr(u"ai_agent_client_type_opencode");
  if (type == u"kiro") return i18n::tr(u"ai_agent_client_type_kiro");
  if (type == u"copilot") return i18n::tr(u"ai_agent_client_type_copilot");
  if (type == u"kimi") return i18n::tr(u"ai_agent_client_type_kimi");
  return trimmed;
}

// The first match wins, so the order carries meaning. A local agent is labelled as local even if
// it names a model provider, and a voice agent without the short flag falls through to its model
// provider or the remote label.
QString AgentsTabController::providerLabel(const Agent& agent, bool voiceShort) const {
  if (voiceShort && agent.providerType == kVoiceAgent) return i18n::tr(u"ai_provider_voice_short");
  if (agent.providerType == kLocalModelAgent) return i18n::tr(u"ai_provider_local");
  if (agent.providerType == kAgentApiAgent) {
    const QString label = clientTypeLabel(agent.agentClientType);
    if (!label.isEmpty()) return label;
    if (!agent.agentClientType.isEmpty()) return agent.agentClientType;
    return i18n::tr(u"ai_provider_agent_api");
  }
  if (!agent.modelProvider.isEmpty()) return agent.modelProvider;
  return i18n::tr(u"ai_provider_remote");
}

// ---- Categories --------------------------------------------------------------------------------

core::Task<void> AgentsTabController::promptRenameCategory(QString categoryId,
                                                           QString currentName) {
  co_await core::bindTo(this);
  if (!askText) co_return;
  auto asking = askText(i18n::tr(u"ai_agent_category_rename"),
                        i18n::tr(u"ai_agent_category_name_hint"), currentName);
  const std::optional<QString> entered = co_await std::move(asking);
  if (!entered) co_return;
  const QString name = text::trimmed(*entered);
  // Compares after trimming, so typing "Work " for "Work" sends no request, and neither does a
  // blank name.
  if (name.isEmpty() || name == currentName) co_return;
  auto renaming = renameCategory(categoryId, name);
  co_await std::move(renaming);
}

core::Task<void> AgentsTabController::renameCategory(QString categoryId, QString newName) {
  co_await core::bindTo(this);
  if (!categories_) co_return;
  // The update call takes parent and sort order along with the name, so both are read from the
  // current list. This way a rename leaves the category where it is. An id that is no longer
  // listed ends the rename without a request.
  const std::optional<AgentCategory> category =
      categoryById(categories_->categories.value(), categoryId);
  if (!category) co_return;
  auto updating =
      categories_->updateCategory(category->id, newName, category->parentId, category->sortOrder);
  co_await std::move(updating);
  auto reloading = reload();
  co_await std::move(reloading);
}

core::Task<void> AgentsTabController::reorderCategories(QStringList orderedIds) {
  co_await core::bindTo(this);
  if (!categories_) co_return;
  // Updates go out one after another, each awaited. An unknown id is skipped but still uses up its
  // position: with x unknown, [a, x, b] stores a at 0 and b at 2, which keeps the relative order.
  for (int j = 0; j < orderedIds.size(); ++j) {
    // The service may have gone during the previous await. The category is also looked up anew on
    // each pass, so its name and parent are the current ones.
    if (!categories_) co_return;
    const std::optional<AgentCategory> category =
        categoryById(categories_->categories.value(), orderedIds[j]);
    if (!category) continue;
    auto updating =
        categories_->updateCategory(category->id, category->name, category->parentId, qint64(j));
    co_await std::move(updating);
  }
  auto reloading = reload();
  co_await std::move(reloading);
}

core::Task<void> AgentsTabController::moveCategory(QString categoryId, QString newParentId,
                                                   int index) {
  co_await core::bindTo(this);
  if (!categories_) co_return;
  const QList<AgentCategory> all = categories_->categories.value();
  const std::optional<AgentCategory> moved = categoryById(all, categoryId);
  if (!moved) co_return;
  // The children of the new parent without the moved category. Leaving it out prevents a double
  // entry when it already sits there, and means the index counts places among the others.
  QList<AgentCategory> siblings;
  for (const AgentCategory& c : all)
    if (c.parentId == newParentId && c.id != moved->id) siblings.append(c);
  std::stable_sort(
      siblings.begin(), siblings.end(),
      [](const AgentCategory& a, const AgentCategory& b) { return a.sortOrder < b.sortOrder; });
  // An index out of range is pulled to the nearest end. With siblings A and B, moving C to index 1
  // gives A 0, C 1, B 2; index 9 puts C last.
  siblings.insert(qBound(0, index, int(siblings.size())), *moved);
  for (int j = 0; j < siblings.size(); ++j) {
    if (!categories_) co_return;
    // The whole level is renumbered from 0, which also removes ties and gaps. The parent id is new
    // only for the moved category, as the others were selected by having it.
    auto updating =
        categories_->updateCategory(siblings[j].id, siblings[j].name, newParentId, qint64(j));
    co_await std::move(updating);
  }
  auto reloading = reload();
  co_await std::move(reloading);
}

// ---- Agents ------------------------------------------------------------------------------------

QList<Agent> AgentsTabController::ownAgentsIn(const QString& categoryId) const {
  QList<Agent> out;
  if (!agents_) return out;
  for (const Agent& agent : agents_->agents.value())
    if (agent.categoryId == categoryId) out.append(agent);
  return out;
}

core::Task<void> AgentsTabController::moveAgentToCategory(Agent agent, QString categoryId) {
  co_await core::bindTo(this);
  if (!agents_ || !isOwnAgent(agent)) co_return;
  // Stays empty for a category without agents, which tells that case apart from a highest order of
  // 0. Orders 3 and 7 give 8, and an empty category gives 0. One item is enough, because the
  // agents already there keep their order.
  std::optional<qint64> last;
  for (const Agent& own : ownAgentsIn(categoryId))
    last = last ? qMax(*last, own.sortOrder) : own.sortOrder;
  const qint64 next = last ? *last + 1 : 0;
  QList<AgentSortItem> items{AgentSortItem{agent.id, categoryId, next}};
  auto sorting = agents_->batchSortAgents(std::move(items));
  const bool ok = co_await std::move(sorting);
  // A failed move ends without a reload, so the lists stay as they were; the toast is the only
  // sign.
  if (!ok) {
    toast(kMoveFailed, true);
    co_return;
  }
  auto reloading = reload();
  co_await std::move(reloading);
}

core::Task<void> AgentsTabController::reorderAgent(Agent agent, QString categoryId, int index) {
  co_await core::bindTo(this);
  if (!agents_ || !isOwnAgent(agent)) co_return;
  QList<Agent> list = ownAgentsIn(categoryId);
  // Must stay the same order as sortForSection in AgentsTabSections.cpp, or a drop index taken
  // from the screen would point to a different neighbour here.
  std::stable_sort(list.begin(), list.end(), [](const Agent& a, const Agent& b) {
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.createdAt < b.createdAt;
  });
  // Removed before the insert, so the index applies to the list without the dragged agent: A moved
  // to index 1 in [A, B, C] gives [B, A, C]. An agent from another category isn't in the list and
  // is simply added.
  list.removeIf([&](const Agent& a) { return a.id == agent.id; });
  list.insert(qBound(0, index, int(list.size())), agent);
  // Each item carries the category id, so one batch both renumbers the section and brings in an
  // agent from elsewhere.
  QList<AgentSortItem> items;
  for (int j = 0; j < list.size(); ++j)
    items.append(AgentSortItem{list[j].id, categoryId, qint64(j)});
  auto sorting = agents_->batchSortAgents(std::move(items));
  const bool ok = co_await std::move(sorting);
  if (!ok) {
    toast(kSortFailed, true);
    co_return;
  }
  auto reloading = reload();
  co_await std::move(reloading);
}

// ---- Navigation --------------------------------------------------------------------------------

core::Task<QVariant> AgentsTabController::openRoute(QString name, QVariant arguments,
                                                    QMap<QString, QString> parameters) {
  // Without a route opener the result is an invalid QVariant, which showEditorResult ignores.
  // Unlike the other coroutines here, this one doesn't bind to the controller; it touches no
  // member after its await.
  if (!openNamedRoute) co_return QVariant();
  auto opening = openNamedRoute(std::move(name), std::move(arguments), std::move(parameters));
  co_return co_await std::move(opening);
}

core::Task<void> AgentsTabController::openConnectionSecurity(Agent agent) {
  co_await core::bindTo(this);
  auto opening = openRoute(QStringLiteral("/agent/conn-security"), agentTarget(agent));
  co_await std::move(opening);
}

core::Task<void> AgentsTabController::openScopes(Agent agent) {
  co_await core::bindTo(this);
  auto opening = openRoute(QStringLiteral("/agent/scopes"), agentTarget(agent));
  co_await std::move(opening);
  refreshAgents();
}

core::Task<void> AgentsTabController::openEdit(Agent agent) {
  co_await core::bindTo(this);
  const QVariantMap arguments{{QStringLiteral("agent_id"), agent.id},
                              {QStringLiteral("agent"), QVariant::fromValue(agent)}};
  auto opening = openRoute(QStringLiteral("/agent/edit"), arguments);
  const QVariant result = co_await std::move(opening);
  // Refreshes whatever the result is, so a page that returns nothing still leads to a current
  // list.
  refreshAgents();
  showEditorResult(result);
}

core::Task<void> AgentsTabController::openProfile(Agent agent) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(agent.id);
  if (id.isEmpty()) co_return;
  const QString name = text::trimmed(agent.agentName);
  QVariantMap arguments{{QStringLiteral("peer_id"), id},
                        {QStringLiteral("peer_type"), QStringLiteral("2")},
                        {QStringLiteral("nickname"), name},
                        {QStringLiteral("introduction"), text::trimmed(agent.introduction)},
                        {QStringLiteral("avatar_url"), text::trimmed(agent.profile.avatarUrl)},
                        {QStringLiteral("title"), name}};
  QMap<QString, QString> parameters{{QStringLiteral("peer_id"), id},
                                    {QStringLiteral("peer_type"), QStringLiteral("2")}};
  const QString session = text::trimmed(agent.sessionId);
  // The session id is left out when blank, so the page receives no empty key. When present it goes
  // into both the arguments and the parameters, like the peer id.
  if (!session.isEmpty()) {
    arguments.insert(QStringLiteral("session_id"), session);
    parameters.insert(QStringLiteral("session_id"), session);
  }
  auto opening = openRoute(QStringLiteral("/account-info"), arguments, parameters);
  co_await std::move(opening);
}

core::Task<void> AgentsTabController::openChat(Agent agent) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(agent.id);
  if (id.isEmpty() || !ensurePrivateSession) co_return;
  auto opening = ensurePrivateSession(agent.agentName, id, kAgentPeerType);
  co_await std::move(opening);
}

core::Task<void> AgentsTabController::openQuickSetup() {
  co_await core::bindTo(this);
  auto opening = openRoute(QStringLiteral("/agent/quick-setup"), QVariant());
  co_await std::move(opening);
  refreshAgents();
}

core::Task<void> AgentsTabController::openCreate() {
  co_await core::bindTo(this);
  auto opening = openRoute(QStringLiteral("/agent/create"), QVariant());
  const QVariant result = co_await std::move(opening);
  refreshAgents();
  showEditorResult(result);
}

void AgentsTabController::showEditorResult(const QVariant& routeResult) {
  // Demands the exact type. A page closed without a result gives an invalid QVariant, and value()
  // would turn that into a default-constructed result and announce something that didn't happen.
  if (routeResult.metaType() != QMetaType::fromType<AgentEditorResult>()) return;
  toast(i18n::tr(agentEditorResultMessageKey(routeResult.value<AgentEditorResult>())), false);
}

void AgentsTabController::toast(const QString& text, bool isError) {
  if (showToast) showToast(text, isError);
}

} // namespace yorb::agents
