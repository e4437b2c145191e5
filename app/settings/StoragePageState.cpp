/*
 * Runs the storage page's clean-ups and row count through optional hooks, so a service that is not
 * registered simply drops its steps. forRegistry binds the hooks to the store and the services
 * found at that moment; the page state then runs them and reports through changed() and toasts.
 * clearLocal is the long path: recreate the schema, reset chat, switch back to the user, reload
 * and reconnect, then refill friends and agents and count again. busy_ keeps clean-ups from
 * overlapping, and a failed Outcome ends the sequence through fail.
 */
#include "settings/StoragePageState.h"

#include "agents/AgentService.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "media/StorageSettings.h"

#include <QPointer>

namespace yorb::settings {

StorageCleanupSteps StorageCleanupSteps::forRegistry(core::ServiceRegistry& registry) {
  StorageCleanupSteps steps;
  steps.tableCounts = [] { return store::LocalDb::tableCounts(); };
  steps.activeUserId = [] { return store::LocalDb::activeUserId(); };
  steps.clearImageCache = [] { StorageSettings::clearImageCache(); };
  steps.recreateSchema = [] { return StorageSettings::clearLocalData(); };
  steps.switchUser = [](QString id) { return store::LocalDb::switchUser(std::move(id)); };
  // Services are looked up once, here. The hooks hold QPointers, so one called after its service
  // is destroyed does nothing instead of reaching a dead object.
  if (QPointer<im::ImService> im = registry.find<im::ImService>()) {
    steps.resetChatForLogout = [im]() -> core::Task<void> {
      if (im) co_await im->resetForLogout();
    };
    steps.reloadUserState = [im]() -> core::Task<core::Outcome<void>> {
      // A chat service that is gone counts as success, so the clean-up goes on to friends and
      // agents instead of ending as failed.
      if (!im) co_return core::Outcome<void>::success();
      co_return co_await im->reloadUserState();
    };
    // Started, not awaited: the socket's own retry policy takes it from there.
    steps.reconnectChat = [im]() -> core::Task<void> {
      if (im) core::Task<void> connecting = im->connect();
      co_return;
    };
  }
  if (QPointer<contacts::FriendService> friends = registry.find<contacts::FriendService>()) {
    steps.resetFriends = [friends] {
      if (friends) friends->resetState();
    };
    steps.loadFriends = [friends]() -> core::Task<void> {
      if (friends) co_await friends->loadFriends();
    };
    steps.loadFriendRequests = [friends]() -> core::Task<void> {
      if (friends) co_await friends->loadFriendRequests();
    };
  }
  if (QPointer<agents::AgentService> agents = registry.find<agents::AgentService>()) {
    steps.resetAgents = [agents] {
      if (agents) agents->resetState();
    };
    steps.refreshAgents = [agents]() -> core::Task<void> {
      if (agents) co_await agents->refreshAgents();
    };
  }
  return steps;
}

StoragePageState::StoragePageState(StorageCleanupSteps steps, QObject* parent)
    : QObject(parent), steps_(std::move(steps)) {}

void StoragePageState::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT changed();
}

// The step name and detail go to the log only; the toast is the same for whichever step failed.
void StoragePageState::fail(const QString& step, const QString& detail) {
  core::writeLog(QStringLiteral("[StoragePage] ") + step + QStringLiteral(" failed: ") + detail);
  setBusy(false);
  core::requestToast(i18n::tr(u"storage_clear_failed"), true);
}

// loading_ starts out true, so the first call signals only when the counts are in, while a later
// one also signals at its start. A failed read replaces the old summary with default counts.
core::Task<void> StoragePageState::loadSummary() {
  co_await core::bindTo(this);
  if (!loading_) {
    loading_ = true;
    Q_EMIT changed();
  }
  store::LocalDbCounts counts;
  if (steps_.tableCounts) {
    core::Task<core::Outcome<store::LocalDbCounts>> reading = steps_.tableCounts();
    core::Outcome<store::LocalDbCounts> read = co_await reading;
    if (read.ok()) counts = read.value();
  }
  summary_ = counts;
  loading_ = false;
  Q_EMIT changed();
}

core::Task<void> StoragePageState::clearImages() {
  co_await core::bindTo(this);
  if (busy_) co_return;
  setBusy(true);
  if (steps_.clearImageCache) steps_.clearImageCache();
  setBusy(false);
  core::requestToast(i18n::tr(u"storage_clear_images_success"), false);
}

// Not bound to the page: leaving it mid-way still finishes the clean-up, only without a toast.
core::Task<void> StoragePageState::clearLocal() {
  if (busy_) co_return;
  setBusy(true);
  // The page may be destroyed at any co_await below, so it is reached through this pointer from
  // here on.
  QPointer<StoragePageState> self(this);
  // A copy in the coroutine's own frame, because steps_ is destroyed with the page while the
  // remaining steps still have to run.
  const StorageCleanupSteps steps = steps_;
  const auto failed = [self](const QString& step, const QString& detail) {
    if (self) self->fail(step, detail);
  };
  // Read before the schema and the logout reset run, so the switch below has the id whatever those
  // steps leave active.
  const std::optional<QString> userId =
      steps.activeUserId ? steps.activeUserId() : std::optional<QString>();
  // This goes first: if it fails, the chat, friends and agents have not been reset yet.
  if (steps.recreateSchema) {
    core::Task<core::Outcome<bool>> recreating = steps.recreateSchema();
    core::Outcome<bool> recreated = co_await recreating;
    if (!recreated.ok())
      co_return failed(QStringLiteral("recreateSchema"), recreated.error().message);
  }
  // The switch, reload and reconnect only undo this reset, so they are nested in it. Without a
  // chat service switchUser is still set, but it is not called.
  if (steps.resetChatForLogout) {
    core::Task<void> resetting = steps.resetChatForLogout();
    co_await resetting;
    if (userId && !userId->isEmpty()) {
      if (steps.switchUser) {
        core::Task<core::Outcome<bool>> switching = steps.switchUser(*userId);
        core::Outcome<bool> switched = co_await switching;
        if (!switched.ok())
          co_return failed(QStringLiteral("switchUser"), switched.error().message);
      }
      if (steps.reloadUserState) {
        core::Task<core::Outcome<void>> reloading = steps.reloadUserState();
        core::Outcome<void> reloaded = co_await reloading;
        if (!reloaded.ok())
          co_return failed(QStringLiteral("reloadUserState"), reloaded.error().message);
      }
      if (steps.reconnectChat) {
        core::Task<void> reconnecting = steps.reconnectChat();
        co_await reconnecting;
      }
    }
  }
  if (steps.resetFriends) {
    steps.resetFriends();
    if (steps.loadFriends) {
      core::Task<void> loading = steps.loadFriends();
      co_await loading;
    }
    if (steps.loadFriendRequests) {
      core::Task<void> loading = steps.loadFriendRequests();
      co_await loading;
    }
  }
  if (steps.resetAgents) {
    steps.resetAgents();
    if (steps.refreshAgents) {
      core::Task<void> refreshing = steps.refreshAgents();
      co_await refreshing;
    }
  }
  // With the page gone the clean-up itself is complete; only the page's own state and toast are
  // left out.
  if (!self) co_return;
  setBusy(false);
  core::Task<void> summary = loadSummary();
  co_await summary;
  if (self) core::requestToast(i18n::tr(u"storage_clear_local_success"), false);
}

} // namespace yorb::settings
