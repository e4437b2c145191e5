/*
 * Pages two egg lists into observables and runs installs. refresh, submitSearch and loadMore raise
 * a loading flag, await loadHotPage or loadSearchPage, lower the flag and schedule a fill check,
 * which calls loadMore again while too little of the list lies below the visible part. Each list
 * has its own page counter and has-more flag, and searching decides which one grows. installEgg
 * runs under its own flag: it posts the install, answers requests for an executor, opens the chat
 * and reloads the hot list.
 */
#include "agents/EggsPondController.h"

#include "agents/AgentService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace yorb::agents {

namespace {

const QString kExistingAgent = QStringLiteral("existing_agent");
const QString kCreateNew = QStringLiteral("create_new");
const QString kPrivate = QStringLiteral("private");
// The same prefix EggMarketService puts on envelope failures, so local and service failures read
// alike in a toast.
const QString kFailurePrefix = QStringLiteral("Exception: ");

// Entries must be lower case: isCodingClientType lowers its input before the lookup, and eggLists
// compares the egg's entries as they are.
const QStringList& codingClientTypes() {
  static const QStringList types{QStringLiteral("claude"),   QStringLiteral("codex"),
                                 QStringLiteral("gemini"),   QStringLiteral("qwen"),
                                 QStringLiteral("reasonix"), QStringLiteral("deepseek"),
                                 QStringLiteral("opencode"), QStringLiteral("kiro"),
                                 QStringLiteral("copilot"),  QStringLiteral("kimi")};
  return types;
}

const QStringList& hatchingClientTypes() {
  static const QStringList types{QStringLiteral("openclaw"), QStringLiteral("hermes")};
  return types;
}

QString clientTypeOf(const Agent& agent) {
  return agent.agentClientType.trimmed().toLower();
}

// The egg's entries as the reply gives them (trimmed, letter case kept).
bool eggLists(const Egg& egg, const QStringList& types) {
  for (const QString& entry : egg.existingAgentClientTypes)
    if (types.contains(entry.trimmed())) return true;
  return false;
}

// Takes a translation key, not a text; the translation is looked up when the failure is made.
core::OutcomeError failure(const QString& key) {
  return core::OutcomeError{kFailurePrefix + i18n::tr(key)};
}

} // namespace

// The services are held in QPointers, which turn null when a service is destroyed; hence the null
// checks before each use, also after a co_await.
EggsPondController::EggsPondController(EggMarketService* market, AgentService* agents,
                                       im::ImService* im, QObject* parent)
    : QObject(parent), market_(market), agents_(agents), im_(im) {}

// A service that is not registered yet is passed as null. Only the marketplace is looked up again
// later; the agent and IM services stay null if they are missing here.
EggsPondController::EggsPondController(core::ServiceRegistry& registry, QObject* parent)
    : EggsPondController(
          registry.isRegistered<EggMarketService>() ? registry.find<EggMarketService>() : nullptr,
          registry.isRegistered<AgentService>() ? registry.find<AgentService>() : nullptr,
          registry.isRegistered<im::ImService>() ? registry.find<im::ImService>() : nullptr,
          parent) {
  // Only this constructor has a registry to keep; without one, market() can return only the
  // service it was given.
  registry_ = &registry;
}

EggsPondController::~EggsPondController() = default;

EggMarketService* EggsPondController::market() {
  // The lookup also repeats if the service found earlier has been destroyed, since market_ is then
  // null again.
  if (!market_ && registry_ && registry_->isRegistered<EggMarketService>())
    market_ = registry_->find<EggMarketService>();
  return market_;
}

// The view is not owned. Its owner must detach it with null, or have onClose called, before
// destroying it.
void EggsPondController::attachListView(EggsPondListView* view) {
  view_ = view;
}

void EggsPondController::onInit() {
  // Closing is final: onInit after onClose starts nothing.
  if (started_ || closed_) return;
  started_ = true;
  core::Task<void> first = refresh();
  Q_UNUSED(first);
}

// Running loads are not cancelled; dropping view_ makes their later scroll and focus steps do
// nothing.
void EggsPondController::onClose() {
  closed_ = true;
  view_ = nullptr;
}

void EggsPondController::toastError(const QString& text) {
  if (env_.showToast) env_.showToast(text, true);
}

QString EggsPondController::makeIdempotencyKey() {
  return QStringLiteral("egg_") + QString::number(QDateTime::currentMSecsSinceEpoch()) +
         QLatin1Char('_') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool EggsPondController::isCodingClientType(const QString& clientType) {
  return codingClientTypes().contains(clientType.trimmed().toLower());
}

bool EggsPondController::isHatchingClientType(const QString& clientType) {
  return hatchingClientTypes().contains(clientType.trimmed().toLower());
}

// An agent named "Bob" of type "kiro" reads "kiro: Bob" when that type has no translation; a
// nameless agent with id 42 uses "#42", and a blank type leaves out the part before the colon.
QString EggsPondController::agentLabel(const Agent& agent) {
  const QString name = agent.agentName.trimmed();
  const QString base = name.isEmpty() ? QLatin1Char('#') + agent.id.trimmed() : name;
  const QString type = clientTypeOf(agent);
  if (type.isEmpty()) return base;
  const QString key = QStringLiteral("ai_agent_client_type_") + type;
  const QString display = i18n::has(key) ? i18n::tr(key) : type;
  return display + QStringLiteral(": ") + base;
}

// --- lists ---

core::Task<core::Outcome<void>> EggsPondController::loadHotPage(bool reset) {
  co_await core::bindTo(this);
  if (!market()) co_return core::Outcome<void>::failure(QStringLiteral("Request failed"));
  // hotPage_ moves only after a successful reply, so with hotPage_ at 2 a failed load of page 3 is
  // followed by another request for page 3.
  const int page = reset ? 1 : hotPage_ + 1;
  core::Task<core::Outcome<EggSearchPage>> fetch = market_->search({}, page, kHotPageSize);
  const core::Outcome<EggSearchPage> reply = co_await fetch;
  if (!reply.ok()) co_return core::Outcome<void>::fromError(reply.error());
  const EggSearchPage& got = reply.value();
  // The old list is replaced only once the reply is there, so it stays visible during a refresh
  // and after a failed one.
  if (reset) {
    hotEggs = got.eggs;
  } else {
    QList<Egg> list = hotEggs.value();
    list.append(got.eggs);
    hotEggs = list;
  }
  // A page below 1 is not believed and the requested number is used. The cap of 1,000,000 keeps
  // the qint64 value within int.
  hotPage_ = got.page >= 1 ? int(qMin<qint64>(got.page, 1'000'000)) : page;
  hotHasMore = got.hasMore;
  co_return core::Outcome<void>::success();
}

core::Task<core::Outcome<void>> EggsPondController::loadSearchPage(QString keyword, bool reset) {
  co_await core::bindTo(this);
  const QString trimmed = keyword.trimmed();
  // A blank keyword empties the search state and succeeds without a request; the marketplace would
  // answer it with the hot list.
  if (trimmed.isEmpty()) {
    searchResults = QList<Egg>();
    searchPage_ = 0;
    searchHasMore = false;
    co_return core::Outcome<void>::success();
  }
  if (!market()) co_return core::Outcome<void>::failure(QStringLiteral("Request failed"));
  const int page = reset ? 1 : searchPage_ + 1;
  // The trimmed keyword is both sent and compared with activeKeyword after the wait, so callers
  // must set activeKeyword to the same trimmed text first.
  core::Task<core::Outcome<EggSearchPage>> fetch = market_->search(trimmed, page, kSearchPageSize);
  const core::Outcome<EggSearchPage> reply = co_await fetch;
  if (!reply.ok()) co_return core::Outcome<void>::fromError(reply.error());
  // A search replaced meanwhile keeps the newer one's results.
  if (activeKeyword.value() != trimmed) co_return core::Outcome<void>::success();
  const EggSearchPage& got = reply.value();
  if (reset) {
    searchResults = got.eggs;
  } else {
    QList<Egg> list = searchResults.value();
    list.append(got.eggs);
    searchResults = list;
  }
  searchPage_ = got.page >= 1 ? int(qMin<qint64>(got.page, 1'000'000)) : page;
  searchHasMore = got.hasMore;
  co_return core::Outcome<void>::success();
}

// Reloads the hot list and the user's agents, then the active search from its first page. The
// search runs only if the hot list loaded, and its outcome replaces the earlier one, so at most
// one error is shown.
core::Task<void> EggsPondController::refresh() {
  co_await core::bindTo(this);
  if (loading.value()) co_return;
  loading = true;
  core::Task<core::Outcome<void>> hot = loadHotPage(true);
  // Optional because there may be no agent service; its result does not affect the outcome.
  std::optional<core::Task<void>> agentsRefresh;
  if (agents_) agentsRefresh = agents_->refreshAgents();
  core::Outcome<void> outcome = co_await hot;
  if (agentsRefresh) co_await *agentsRefresh;
  if (outcome.ok() && searching.value()) {
    core::Task<core::Outcome<void>> search = loadSearchPage(activeKeyword.value(), true);
    outcome = co_await search;
  }
  if (!outcome.ok()) toastError(outcome.error().message);
  // Must be lowered before the fill check runs, because fillCheck gives up while a load is marked
  // as running.
  loading = false;
  scheduleFillCheck();
}

core::Task<void> EggsPondController::submitSearch() {
  co_await core::bindTo(this);
  // Focus is dropped even when a running load makes the rest of the submit do nothing.
  if (view_) view_->dropFocus();
  if (!loading.value()) {
    const QString keyword = searchField.text().trimmed();
    // Set before loadSearchPage is called, which discards any reply whose keyword is not the
    // active one.
    activeKeyword = keyword;
    searching = !keyword.isEmpty();
    // The counters of the previous keyword must not carry over to the new one.
    searchPage_ = 0;
    searchHasMore = false;
    if (!keyword.isEmpty()) {
      loading = true;
      core::Task<core::Outcome<void>> search = loadSearchPage(keyword, true);
      const core::Outcome<void> outcome = co_await search;
      if (!outcome.ok()) toastError(outcome.error().message);
      loading = false;
    } else {
      // A blank submit ends the search, and the hot list is the one paged again.
      searchResults = QList<Egg>();
    }
    if (view_ && view_->belowTop()) view_->jumpToTop();
    scheduleFillCheck();
  }
  if (view_) view_->dropFocus();
}

void EggsPondController::clearSearch() {
  // Ignored while a refresh or search runs, so the state that load works on is not pulled away
  // under it.
  if (loading.value()) return;
  // Both facts are read before the state is cleared; they decide below whether anything changed
  // that calls for a scroll to the top and a fill check.
  const bool hadText = !searchField.text().trimmed().isEmpty();
  const bool hadSearch = searching.value() || !searchResults.value().isEmpty();
  searchField.clear();
  activeKeyword = QString();
  searching = false;
  searchPage_ = 0;
  searchHasMore = false;
  searchResults = QList<Egg>();
  if (!hadText && !hadSearch) return;
  if (view_ && view_->belowTop()) view_->jumpToTop();
  scheduleFillCheck();
}

// Appends the next page to the list in use. Scroll changes and fill checks may call it freely: it
// returns at once while a load runs or when the list has no further page.
core::Task<void> EggsPondController::loadMore() {
  co_await core::bindTo(this);
  if (loading.value() || loadingMore.value()) co_return;
  const bool inSearch = searching.value();
  if (inSearch ? !searchHasMore.value() : !hotHasMore.value()) co_return;
  loadingMore = true;
  core::Outcome<void> outcome;
  if (inSearch) {
    core::Task<core::Outcome<void>> next = loadSearchPage(activeKeyword.value(), false);
    outcome = co_await next;
  } else {
    core::Task<core::Outcome<void>> next = loadHotPage(false);
    outcome = co_await next;
  }
  if (!outcome.ok()) toastError(outcome.error().message);
  loadingMore = false;
  scheduleFillCheck();
}

void EggsPondController::onScrolled() {
  if (closed_ || !view_) return;
  const std::optional<qreal> left = view_->extentAfter();
  // No value means the list has no scroll range yet, which is not the same as 0 left; with 240 or
  // less below the visible part the next page is fetched.
  if (left && *left <= kLoadMoreExtent) {
    core::Task<void> more = loadMore();
    Q_UNUSED(more);
  }
}

void EggsPondController::scheduleFillCheck() {
  // Several requests before the timer fires collapse into one check.
  if (closed_ || fillCheckPending_) return;
  fillCheckPending_ = true;
  // After the list has laid out what the model change added.
  QTimer::singleShot(0, this, [this] {
    // Lowered before the check, so that a new check requested from within it is not swallowed.
    fillCheckPending_ = false;
    fillCheck();
  });
}

// Covers a list too short to be scrolled far, for which no scroll change would ask for more. With
// 100 left it loads a page, and that load schedules the next check; with 300 left, or once no
// further page exists, the chain ends.
void EggsPondController::fillCheck() {
  if (closed_ || loading.value() || loadingMore.value() || !view_) return;
  const std::optional<qreal> left = view_->extentAfter();
  if (!left || *left > kLoadMoreExtent) return;
  core::Task<void> more = loadMore();
  Q_UNUSED(more);
}

void EggsPondController::scrollToTop() {
  if (view_ && view_->belowTop()) view_->animateToTop(kScrollToTopMs);
}

// --- installs ---

QList<Agent> EggsPondController::eligibleAgents(const Egg& egg) const {
  // Without an agent service the result is empty.
  QList<Agent> chosen;
  if (!agents_) return chosen;
  const QList<Agent> own = agents_->agents.value();
  QSet<QString> taken;
  // Keeps the first agent for each trimmed id, over both passes.
  const auto take = [&](const Agent& agent) {
    const QString id = agent.id.trimmed();
    if (taken.contains(id)) return;
    taken.insert(id);
    chosen.append(agent);
  };
  // Hatching agents must be main agents. An egg that can create agents admits them even if it
  // lists no hatching type.
  if (egg.canCreateAgent || eggLists(egg, hatchingClientTypes()))
    for (const Agent& agent : own)
      if (agent.providerType == kAgentApiAgent && agent.status == 1 && agent.isMain &&
          isHatchingClientType(agent.agentClientType))
        take(agent);
  // Coding agents need not be main agents, only active API agents of a coding type.
  if (eggLists(egg, codingClientTypes()))
    for (const Agent& agent : own)
      if (agent.providerType == kAgentApiAgent && agent.status == 1 &&
          isCodingClientType(agent.agentClientType))
        take(agent);
  return chosen;
}

core::Task<void> EggsPondController::installEgg(Egg egg, QString executorAgentId,
                                                QString installMode, bool isSkill,
                                                QString targetAgentId) {
  co_await core::bindTo(this);
  if (installing.value()) co_return;
  // Checked before the installing flag is raised, so this way out has nothing to undo.
  if (installMode == kExistingAgent && targetAgentId.trimmed().isEmpty()) {
    toastError(i18n::tr(u"eggs_pond_install_existing_required"));
    co_return;
  }
  if (!market()) {
    toastError(kFailurePrefix + QStringLiteral("Request failed"));
    co_return;
  }
  // From here on the method has no early return; every path must reach the end, where the flag is
  // lowered, or no further install could start.
  installing = true;
  // Made once and sent with every round, so the follow-up posts carry the same key as the first
  // one.
  const QString key = makeIdempotencyKey();
  core::Task<core::Outcome<EggInstallResult>> first =
      market_->install(egg.id, egg.version, key, installMode, targetAgentId, executorAgentId);
  core::Outcome<EggInstallResult> reply = co_await first;
  int rounds = 0;
  // With kMaxExecutorRounds at 2 there are at most three posts: the first, then one each at rounds
  // 0 and 1. A third reply that still asks for an executor finds rounds at 2 and fails.
  while (reply.ok() && reply.value().choosesExecutor()) {
    // The first candidate with a non-blank id is taken, without asking the user.
    QString executor;
    for (const EggInstallCandidate& candidate : reply.value().candidates)
      if (!candidate.agentId.trimmed().isEmpty()) {
        executor = candidate.agentId.trimmed();
        break;
      }
    // A service that keeps asking gets the same answer as one that names nobody.
    if (executor.isEmpty() || rounds >= kMaxExecutorRounds) {
      // Replacing the reply turns it into a failure for the common handling after the loop.
      reply = core::Outcome<EggInstallResult>::fromError(
          failure(YORB_TR_KEY("eggs_pond_install_choose_executor_missing")));
      break;
    }
    // Checked again because the service may have been destroyed while the previous reply was
    // awaited.
    if (!market_) {
      reply = core::Outcome<EggInstallResult>::failure(kFailurePrefix +
                                                       QStringLiteral("Request failed"));
      break;
    }
    ++rounds;
    // Repeats the first request with only the executor changed.
    core::Task<core::Outcome<EggInstallResult>> again =
        market_->install(egg.id, egg.version, key, installMode, targetAgentId, executor);
    reply = co_await again;
  }
  core::Outcome<void> outcome = core::Outcome<void>::success();
  if (!reply.ok()) {
    outcome = core::Outcome<void>::fromError(reply.error());
  } else {
    core::Task<core::Outcome<void>> open = openInstallChat(reply.value());
    outcome = co_await open;
  }
  if (outcome.ok()) {
    if (env_.showToast)
      env_.showToast(
          i18n::tr(isSkill ? u"eggs_pond_install_started_skill" : u"eggs_pond_install_started"),
          false);
    // The hot list starts over from page 1, even during a search. If this fails, the error toast
    // follows the success toast; the install itself stands.
    core::Task<core::Outcome<void>> reload = loadHotPage(true);
    outcome = co_await reload;
  }
  if (!outcome.ok()) toastError(outcome.error().message);
  installing = false;
}

// Opens the chat of an install's session. The title is the executor agent's name if the user has
// that agent and it is named, else a general install title.
core::Task<core::Outcome<void>> EggsPondController::openInstallChat(EggInstallResult result) {
  co_await core::bindTo(this);
  const QString sessionId = result.sessionId.trimmed();
  if (sessionId.isEmpty())
    co_return core::Outcome<void>::fromError(
        failure(YORB_TR_KEY("eggs_pond_install_open_chat_failed")));
  QString title;
  const QString executor = result.executorAgentId.trimmed();
  if (agents_ && !executor.isEmpty())
    for (const Agent& agent : agents_->agents.value())
      if (agent.id.trimmed() == executor) {
        title = agent.agentName.trimmed();
        break;
      }
  if (title.isEmpty()) title = i18n::tr(u"eggs_pond_install_dialog_title");
  // An unknown session is recorded with its title before the chat opens; a known one keeps the
  // title it has.
  if (im_ && !im_->isSessionKnown(sessionId)) {
    core::Task<void> record =
        im_->applySessionTitle(sessionId, title, executor, executor.isEmpty() ? 0 : 2, kPrivate);
    co_await record;
  }
  if (env_.openChat) env_.openChat(sessionId, title, kPrivate);
  co_return core::Outcome<void>::success();
}

} // namespace yorb::agents
