/*
 * Carries out mute, pin and title changes on the user's sessions. Mute and pin follow the same
 * path: service call, stored row, then the entry in the in-memory list. A ticket taken before the
 * call is compared after each wait, so a change of user in between ends the action before it
 * touches the new user's data. A title skips the service and goes to upsertSessionHeader.
 */
#include "im/sessions/ImSessionActions.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

core::Task<bool> ImSessionActions::setSessionMuted(QString sessionId, bool muted) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return false;
  SessionService* service = findSessionService(im_.registry());
  if (!service) co_return false;
  const ImTicket ticket = state_.ticket();
  auto request = requestSetSessionMuted(*service, id, muted);
  const SessionMuteResult result = co_await std::move(request);
  if (result.code != 0 || !state_.isSameUser(ticket)) co_return false;
  auto write = store::LocalDb::setSessionMutedRow(id, muted);
  const core::Outcome<bool> written = co_await std::move(write);
  // A failed write is logged but doesn't end the action: the service has accepted the change, so
  // the list still follows it and the result is true.
  if (!written.ok())
    store::logDbError(QStringLiteral("setSessionMutedRow(setSessionMuted)"), true,
                      written.error().message);
  if (!state_.isSameUser(ticket)) co_return false;
  SessionListModel& list = state_.sessions.sessionList;
  if (const qsizetype row = list.indexOf(id); row >= 0) {
    SessionPatch patch;
    patch.isMuted = muted;
    list.replaceAt(row, list.at(row).copyWith(patch));
  }
  co_return true;
}

core::Task<bool> ImSessionActions::setSessionPinned(QString sessionId, bool pinned) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return false;
  SessionService* service = findSessionService(im_.registry());
  if (!service) co_return false;
  const ImTicket ticket = state_.ticket();
  auto request = pinSessionViaApi(*service, id, pinned);
  const SessionPinResult result = co_await std::move(request);
  if (result.code != 0 || !state_.isSameUser(ticket)) co_return false;
  // Unpinning stores 0. When pinning, the service's time is used if it is at least 1, so 5000
  // stays 5000 while 0 becomes the current time.
  const qint64 pinnedAt = !pinned ? 0 : result.pinnedAt < 1 ? state_.nowMs() : result.pinnedAt;
  auto write = store::LocalDb::setSessionPinnedRow(id, pinned, pinnedAt);
  const core::Outcome<bool> written = co_await std::move(write);
  if (!written.ok())
    store::logDbError(QStringLiteral("setSessionPinnedRow(setSessionPinned)"), true,
                      written.error().message);
  if (!state_.isSameUser(ticket)) co_return false;
  ImSessionState& s = state_.sessions;
  if (const qsizetype row = s.sessionList.indexOf(id); row >= 0) {
    SessionPatch patch;
    patch.isPinned = pinned;
    patch.pinnedAt = pinnedAt;
    s.sessionList.replaceAt(row, s.sessionList.at(row).copyWith(patch));
    // The entry was replaced in its old row, so the list is sorted again for the new pin state.
    im_.sortSessionList();
  }
  // Recorded even when the session isn't in the list.
  s.pendingPins.insert(id, PendingPin{pinned, pinnedAt});
  co_return true;
}

core::Task<void> ImSessionActions::applySessionTitle(QString sessionId, QString title,
                                                     QString peerId, qint64 peerType,
                                                     QString type) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  const QString name = text::trimmed(title);
  // A title equal to the session id says nothing to the reader, so it never replaces a stored one.
  if (id.isEmpty() || name.isEmpty() || name == id) co_return;
  auto header = im_.upsertSessionHeader(id, name, type, peerId, peerType);
  co_await std::move(header);
}

} // namespace yorb::im
