/*
 * Derives what the open-session card shows from the card and its local state, and keeps typed
 * paths in a map local to the process. Ids and paths are trimmed on the way in, so save, clear and
 * lookup agree on the key. The map has no lock, so its callers must share one thread.
 */
#include "cards/OpenSessionCardValues.h"

#include "core/text/TextTrim.h"

#include <QHash>

namespace yorb::cards {

namespace {

QHash<QString, QString>& drafts() {
  static QHash<QString, QString> map;
  return map;
}

} // namespace

void saveOpenSessionDraft(QStringView cardInstanceId, QStringView path) {
  const QString id = text::trimmed(cardInstanceId);
  if (id.isEmpty()) return;
  const QString value = text::trimmed(path);
  if (value.isEmpty())
    drafts().remove(id);
  else
    drafts().insert(id, value);
}

void clearOpenSessionDraft(QStringView cardInstanceId) {
  const QString id = text::trimmed(cardInstanceId);
  if (!id.isEmpty()) drafts().remove(id);
}

std::optional<QString> openSessionDraft(QStringView cardInstanceId) {
  const QString id = text::trimmed(cardInstanceId);
  if (id.isEmpty()) return std::nullopt;
  const auto it = drafts().constFind(id);
  if (it == drafts().cend()) return std::nullopt;
  return *it;
}

OpenSessionCardValues OpenSessionCardValues::of(const ChatAgentOpenSessionCard& card,
                                                const OpenSessionCardLocalState& local) {
  OpenSessionCardValues v;
  // The card's own path wins over the local one. With only a local "/srv/a" just submitted, the
  // result has that path, no status, showInput false and showPending true.
  v.submittedPath = text::isBlank(card.submittedPath) ? local.localSubmittedPath
                                                      : text::trimmed(card.submittedPath);
  // While a local submit waits, a status still on the card is left out, so it is not taken for the
  // new answer.
  if (!local.submittedLocally) v.linkedStatus = card.statusCard;
  v.linkedStatusFailed = v.linkedStatus && text::trimmedView(v.linkedStatus->status) != u"success";
  v.showInput = v.submittedPath.isEmpty() || v.linkedStatusFailed || local.reopened;
  v.showPending = (local.submittedLocally || (!v.submittedPath.isEmpty() && !v.linkedStatus)) &&
                  !local.reopened;
  return v;
}

QString openSessionInitialInput(const ChatAgentOpenSessionCard& card) {
  if (text::isBlank(card.submittedPath))
    if (const auto draft = openSessionDraft(card.cardInstanceId); draft && !draft->isEmpty())
      return *draft;
  return text::trimmed(card.initialCwd);
}

} // namespace yorb::cards
