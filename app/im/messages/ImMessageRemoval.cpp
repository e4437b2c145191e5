#include "im/messages/ImMessageRemoval.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/MessageRemovalLog.h"
#include "im/messages/StreamingTextStore.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

namespace yorb::im {

namespace {

// Whether the delete ended without error, whether or not a row was there.
core::Task<core::Outcome<bool>> deleteEnded(QString msgId) {
  auto removal = store::LocalDb::deleteMessageByMsgId(std::move(msgId));
  const core::Outcome<bool> out = co_await std::move(removal);
  if (!out.ok()) co_return out;
  co_return core::Outcome<bool>::success(true);
}

} // namespace

ImMessageRemoval::ImMessageRemoval(ImService& im, ImState& state) : ImPart(im, state) {}

core::Task<bool> ImMessageRemoval::deleteMessage(QString label, QString msgId, bool refreshPreview,
                                                 QString sessionId,
                                                 std::optional<qint64> unreadCount) {
  co_await core::bindTo(this);
  const QString sid = text::trimmed(sessionId);
  const QString id = text::trimmed(msgId);
  if (sid.isEmpty() || id.isEmpty()) co_return true;
  state_.messages.streamingMessageIds.remove(id);
  im_.dropStreamState(id);
  im_.clearStreamTracking(id);
  StreamingTextStore::complete(id, QString());
  // Reads already under way may still hold the message; they leave it out when they publish.
  MessageRemovalLog::instance().noteRemoved(id);
  im_.removeMessageFromView(id);

  const ImTicket ticket = state_.ticket();
  // Deleted, not marked: no revoked row stays behind. A failed delete is logged by the guard and
  // the rest still runs.
  auto removal = store::runDbOp(deleteEnded(id), label, false);
  const bool stored = co_await std::move(removal);
  if (!state_.isSameUser(ticket)) co_return false;
  LocalMessageChangeBus::instance().emitChange(LocalMessageRevoked{sid, id});
  im_.clearAgentOutputForStream(id, sid);
  if (unreadCount) {
    auto counted = im_.setUnreadCount(sid, *unreadCount);
    co_await std::move(counted);
  }
  if (refreshPreview) {
    auto preview = im_.refreshSessionPreview(sid, 0, true);
    const core::Outcome<void> refreshed = co_await std::move(preview);
    if (!refreshed.ok())
      core::writeLog(QStringLiteral("⚠️ ") + label +
                     QStringLiteral(" preview refresh failed: ") + refreshed.error().message);
  }
  co_return stored;
}

} // namespace yorb::im
