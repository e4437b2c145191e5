/*
 * Holds the favorites page's state between the service and the view. A load replaces the entries
 * with what the service lists, and the search filters them only when they are read, so a new query
 * sends no request. A removal goes to the service first; the local rows and the conversation list
 * follow only after it succeeds.
 */
#include "conversations/SessionFavoritesController.h"

#include "conversations/ConversationListController.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

QList<FavoriteSessionEntry> filterFavorites(const QList<FavoriteSessionEntry>& entries,
                                            const QString& query) {
  const QString q = text::trimmed(query).toLower();
  if (q.isEmpty()) return entries;
  QList<FavoriteSessionEntry> out;
  // A query of " Ann " becomes "ann" and finds the title "Joanna" as well as the nickname "ANN"; a
  // missing nickname counts as empty text.
  for (const FavoriteSessionEntry& e : entries)
    if (e.title.toLower().contains(q) || e.peerNickname.value_or(QString()).toLower().contains(q))
      out << e;
  return out;
}

SessionFavoritesController::SessionFavoritesController(UserSessionFavoriteService* favorites,
                                                       core::ServiceRegistry* registry,
                                                       QObject* parent)
    : QObject(parent), favorites_(favorites),
      registry_(registry ? registry : &core::ServiceRegistry::instance()) {}

void SessionFavoritesController::onInit() {
  auto load = loadFavorites();
  Q_UNUSED(load);
}

core::Task<void> SessionFavoritesController::loadFavorites() {
  co_await core::bindTo(this);
  loading = true;
  // With two loads running this is 2; the first to end leaves 1 and the indicator on, the second
  // brings 0.
  ++loadsRunning_;
  QList<FavoriteSessionEntry> next;
  if (favorites_) {
    auto listed = favorites_->list();
    next = co_await std::move(listed);
  }
  entries = std::move(next);
  // An older load that ends after a newer one began leaves the indicator to the newer one.
  if (--loadsRunning_ == 0) loading = false;
}

core::Task<bool> SessionFavoritesController::unfavorite(QString sessionId) {
  co_await core::bindTo(this);
  if (!favorites_) co_return false;
  auto removal = favorites_->remove(sessionId);
  if (!co_await std::move(removal)) co_return false;
  QList<FavoriteSessionEntry> kept;
  // The entries are read after the await, so a load that ended meanwhile is the base of the new
  // list.
  for (const FavoriteSessionEntry& e : entries.value())
    if (e.sessionId != sessionId) kept << e;
  entries = std::move(kept);
  // The conversation list is optional: without one the removal still counts as done, and its
  // refresh is not awaited.
  if (registry_->isRegistered<ConversationListController>())
    if (auto* list = registry_->find<ConversationListController>()) {
      auto refresh = list->refreshFavoriteIds();
      Q_UNUSED(refresh);
    }
  co_return true;
}

} // namespace yorb::conversations
