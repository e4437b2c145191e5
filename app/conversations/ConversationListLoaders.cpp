// The list's reactions to the friend and agent services, the favourite ids and the draft markers
// of the user's sessions.
#include "agents/AgentService.h"
#include "chat/ChatDraftRegistry.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "conversations/UserSessionFavoriteService.h"
#include "core/prefs/Preferences.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

namespace {

const QString kDraftKeyPrefix = QStringLiteral("chat_draft_");

// Process-wide: the scans survive the lists, and a user is scanned once per process.
struct DraftScanState {
  QString loadedUser;
  std::optional<core::Task<void>> pending;
};

DraftScanState& draftScans() {
  static DraftScanState* state = new DraftScanState; // lives for the process
  return *state;
}

core::Task<void> scanDrafts(QString userId, std::shared_ptr<core::Preferences> store) {
  ConversationListController::loadDrafts(userId, store);
  co_return;
}

core::Task<void> noScan() {
  co_return;
}

} // namespace

core::Task<void> ConversationListController::refreshFavoriteIds() {
  co_await core::bindTo(this);
  // The favorites service's list, unless the environment gives its own.
  if (!environment_.favoriteSessionIds && !favorites_) co_return;
  auto list =
      environment_.favoriteSessionIds ? environment_.favoriteSessionIds() : favorites_->listIds();
  const QStringList ids = co_await std::move(list);
  favoriteSessionIds_ = QSet<QString>(ids.cbegin(), ids.cend());
}

core::Task<void>
ConversationListController::loadDraftsForUser(QString userId,
                                              std::shared_ptr<core::Preferences> store) {
  DraftScanState& scans = draftScans();
  const QString id = text::trimmed(userId);
  if (!id.isEmpty() && id != scans.loadedUser) {
    scans.pending = scanDrafts(id, std::move(store));
    return *scans.pending;
  }
  return scans.pending ? *scans.pending : noScan();
}

void ConversationListController::loadDrafts(const QString& userId,
                                            const std::shared_ptr<core::Preferences>& store) {
  if (!store) return;
  const QString prefix = kDraftKeyPrefix + userId + u'_';
  QSet<QString> found;
  for (const QString& key : store->keys()) {
    if (!key.startsWith(prefix) || key.endsWith(QLatin1StringView("_attach")) ||
        key.endsWith(QLatin1StringView("_reply")))
      continue;
    const std::optional<core::PreferenceValue> value = store->value(key);
    if (!value) continue; // gone meanwhile: no draft
    const QString* text = std::get_if<QString>(&*value);
    // Something else than a draft text under a draft key: keep the registry as it was.
    if (!text) return;
    if (!text::isBlank(*text)) found.insert(key.mid(prefix.size()));
  }
  DraftScanState& scans = draftScans();
  chat::ChatDraftRegistry& registry = chat::ChatDraftRegistry::instance();
  const bool otherUser = !scans.loadedUser.isEmpty() && scans.loadedUser != userId;
  registry.applyScan(found, otherUser);
  scans.loadedUser = userId;
}

void ConversationListController::onFriendProfilesChanged() {
  bumpProfileRevision();
  if (!friends_) return;
  for (const QString& peer : std::as_const(members_.privatePeerBySession)) {
    const QString url = text::trimmed(friends_->avatarUrlFor(peer).value_or(QString()));
    if (url == members_.avatarUrlByUser.value(peer)) continue;
    members_.avatarUrlByUser.insert(peer, url);
    bumpAvatarRevision(peer);
  }
}

void ConversationListController::onAgentsChanged() {
  bumpProfileRevision();
  // Their tiles reload the members with the new agent names and avatars.
  const QSet<QString> sessions = members_.agentMemberSessions;
  for (const QString& id : sessions) {
    members_.membersBySession.remove(id);
    members_.memberRevisionBySession.remove(id);
    bumpMemberRevision(id);
  }
}

} // namespace yorb::conversations
