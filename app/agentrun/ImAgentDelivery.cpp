#include "agentrun/ImAgentDelivery.h"

#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/messages/MessageOrder.h"
#include "records/agentrun/AgentOutputRecord.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <QPointer>

#include <algorithm>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

const QString kTimeout = QStringLiteral("timeout");
const QString kFailed = QStringLiteral("failed");
const QString kChannelUnavailableCode = QStringLiteral("agent_api_channel_unavailable");

QString text(const Json& payload, const char* key) {
  return asTrimmedString(field(payload, key));
}

QString idPair(const QString& msgId, const QString& sessionId) {
  return QStringLiteral("msg_id=") + msgId + QStringLiteral(" session=") + sessionId;
}

} // namespace

bool isFailedDeliveryStatus(const QString& status) {
  const QString s = text::trimmed(status);
  return s == u"timeout" || s == u"failed" || s == u"failed:channel_unavailable";
}

QString asTrimmedString(const Json& value) {
  return json::trimmedOrEmpty(value);
}

// ---- The gate ----------------------------------------------------------------------------------

bool ImAgentDelivery::acceptDispatchGeneration(const QString& triggerMsgId, const Json& payload) {
  const qint64 generation = json::toIntOrZero(field(payload, "dispatch_generation"));
  const qint64 revision = json::toIntOrZero(field(payload, "revision"));
  const auto stored = gates_.constFind(triggerMsgId);
  if (stored != gates_.constEnd()) {
    if (stored->generation > 0 && (generation <= 0 || generation < stored->generation))
      return false;
    if (generation == stored->generation && revision > 0 && stored->revision > 0 &&
        revision <= stored->revision)
      return false;
  } else {
    gateOrder_.push_back(triggerMsgId);
  }
  gates_.insert(triggerMsgId, Gate{generation, revision});
  while (qsizetype(gateOrder_.size()) > kMaxGateKeys) {
    gates_.remove(gateOrder_.front());
    gateOrder_.pop_front();
  }
  return true;
}

// ---- Timeouts ----------------------------------------------------------------------------------

ImAgentDelivery::TimeoutFate ImAgentDelivery::timeoutFate(const QString& msgId,
                                                          const QString& sessionId) const {
  if (sessionId.isEmpty()) return TimeoutFate::apply;
  if (im_.hasStreamingAgentReply(sessionId)) return TimeoutFate::discard;
  const std::optional<AgentOutputRecord> run = im_.agentOutputState(sessionId);
  if (run && (run->triggerMsgId.isEmpty() || run->triggerMsgId == msgId)) return TimeoutFate::defer;
  return TimeoutFate::apply;
}

void ImAgentDelivery::scheduleDeliveryTimeout(const QString& triggerMsgId, const Json& payload) {
  QList<im::DeferredDeliveryTimeout>& deferred = state_.messages.deferredDeliveryTimeouts;
  for (auto it = deferred.begin(); it != deferred.end();) {
    if (it->msgId != triggerMsgId) {
      ++it;
      continue;
    }
    state_.scheduler->cancel(it->timer);
    it = deferred.erase(it);
  }
  const QString sessionId = text(payload, "session_id");
  core::writeLog(QStringLiteral("⏳ agent_delivery_status timeout deferred (grace period) ") +
                 idPair(triggerMsgId, sessionId));
  im::DeferredDeliveryTimeout entry{triggerMsgId, sessionId, 0};
  // The timer goes with this part: a part gone takes its pending timers' state with it.
  const QPointer<ImAgentDelivery> self(this);
  entry.timer =
      state_.scheduler->start(kTimeoutGraceMs, false, [self, triggerMsgId, sessionId, payload] {
        if (!self) return;
        QList<im::DeferredDeliveryTimeout>& list = self->state_.messages.deferredDeliveryTimeouts;
        list.removeIf(
            [&](const im::DeferredDeliveryTimeout& t) { return t.msgId == triggerMsgId; });
        if (!sessionId.isEmpty() && self->im_.hasStreamingAgentReply(sessionId)) {
          core::writeLog(
              QStringLiteral("⏭️ agent_delivery_status timeout discarded after grace period "
                             "(streaming active) ") +
              idPair(triggerMsgId, sessionId));
          return;
        }
        core::writeLog(
            QStringLiteral("⏰ agent_delivery_status timeout applied after grace period ") +
            idPair(triggerMsgId, sessionId));
        self->applyAgentDeliveryStatus(triggerMsgId, kTimeout, payload);
      });
  deferred.append(entry);
}

// ---- One status --------------------------------------------------------------------------------

core::Task<void> ImAgentDelivery::handleAgentDeliveryStatus(Json payload) {
  co_await core::bindTo(this);
  const QString msgId = text(payload, "trigger_msg_id");
  const QString status = text(payload, "status");
  if (msgId.isEmpty() || status.isEmpty()) co_return;
  if (!acceptDispatchGeneration(msgId, payload)) co_return;
  if (status == kTimeout) {
    const QString sessionId = text(payload, "session_id");
    switch (timeoutFate(msgId, sessionId)) {
    case TimeoutFate::discard:
      core::writeLog(
          QStringLiteral("⏭️ agent_delivery_status timeout discarded (streaming active) ") +
          idPair(msgId, sessionId));
      co_return;
    case TimeoutFate::defer:
      scheduleDeliveryTimeout(msgId, payload);
      co_return;
    case TimeoutFate::apply:
      break;
    }
  }
  auto apply = applyAgentDeliveryStatus(msgId, status, std::move(payload));
  co_await std::move(apply);
}

core::Task<void> ImAgentDelivery::applyAgentDeliveryStatus(QString triggerMsgId, QString status,
                                                           Json payload) {
  co_await core::bindTo(this);
  const im::ImTicket ticket = state_.ticket();
  const QString code = text(payload, "code");
  const QString scope = text(payload, "scope");
  const bool channelUnavailable = status == kFailed && code == kChannelUnavailableCode;
  const QString stored = channelUnavailable ? QStringLiteral("failed:channel_unavailable") : status;
  const QString opName = QStringLiteral("updateAgentDeliveryStatusByMsgId(agent_delivery_status)");
  auto write = store::runDbOp(store::LocalDb::updateAgentDeliveryStatus(triggerMsgId, stored),
                              opName, false);
  co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  im::MessageListModel& list = state_.messages.openList;
  const qsizetype row = list.indexOfMsgId(triggerMsgId);
  if (row >= 0) {
    im::MessagePatch patch;
    patch.agentDeliveryStatus = stored;
    list.replaceAt(row, list.at(row).copyWith(patch));
    resortVisibleMessages();
  }
  if (!isFailedDeliveryStatus(stored)) co_return;
  const QString sessionId = text(payload, "session_id");
  if (channelUnavailable && scope == u"direct") showOfflineReminderUnlessStreaming(sessionId);
  endRunTriggeredBy(sessionId, triggerMsgId);
}

void ImAgentDelivery::endRunTriggeredBy(const QString& sessionId, const QString& msgId) {
  if (sessionId.isEmpty()) return;
  const std::optional<AgentOutputRecord> run = im_.agentOutputState(sessionId);
  if (!run || (!run->triggerMsgId.isEmpty() && run->triggerMsgId != msgId)) return;
  AgentOutputStates all = state_.agentRuns.agentOutputStates.value();
  all.remove(sessionId);
  state_.agentRuns.agentOutputStates = std::move(all);
}

void ImAgentDelivery::showOfflineReminderUnlessStreaming(const QString& sessionId) {
  if (!sessionId.isEmpty() && im_.hasStreamingAgentReply(sessionId)) return;
  core::requestToast(i18n::tr(u"chat_agent_offline_reminder"), true);
}

// ---- A batch -----------------------------------------------------------------------------------

core::Task<void> ImAgentDelivery::handleAgentDeliveryStatusBatch(Json payload) {
  co_await core::bindTo(this);
  const im::ImTicket ticket = state_.ticket();
  const Json& items = field(payload, "items");
  if (!items.is_array() || items.empty()) co_return;
  struct Pending {
    QString msgId;
    QString status;
    QString sessionId;
  };
  QList<Pending> pending;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    const QString msgId = text(item, "trigger_msg_id");
    const QString status = text(item, "status");
    if (msgId.isEmpty() || status.isEmpty()) continue;
    if (!acceptDispatchGeneration(msgId, item)) continue;
    const QString sessionId = text(item, "session_id");
    if (status == kTimeout) {
      const TimeoutFate fate = timeoutFate(msgId, sessionId);
      if (fate == TimeoutFate::discard) {
        core::writeLog(
            QStringLiteral(
                "⏭️ agent_delivery_status_batch timeout discarded (streaming active) ") +
            idPair(msgId, sessionId));
        continue;
      }
      if (fate == TimeoutFate::defer) {
        scheduleDeliveryTimeout(msgId, item);
        continue;
      }
    }
    // The later element of a message wins and takes the later place.
    pending.removeIf([&](const Pending& p) { return p.msgId == msgId; });
    pending.append(Pending{msgId, status, sessionId});
  }
  if (pending.isEmpty()) co_return;
  QList<QPair<QString, QString>> updates;
  for (const Pending& p : std::as_const(pending))
    updates.append({p.msgId, p.status});
  auto write = store::runDbOp(store::LocalDb::updateAgentDeliveryStatusBatch(std::move(updates)),
                              QStringLiteral("updateAgentDeliveryStatusBatch"), false);
  co_await std::move(write);
  if (!state_.isSameUser(ticket)) co_return;
  im::MessageListModel& list = state_.messages.openList;
  for (const Pending& p : std::as_const(pending)) {
    const qsizetype row = list.indexOfMsgId(p.msgId);
    if (row >= 0) {
      im::MessagePatch patch;
      patch.agentDeliveryStatus = p.status;
      list.replaceAt(row, list.at(row).copyWith(patch));
    }
    if (isFailedDeliveryStatus(p.status)) endRunTriggeredBy(p.sessionId, p.msgId);
  }
  resortVisibleMessages();
}

// ---- An error without a status -----------------------------------------------------------------

void ImAgentDelivery::handleAgentDeliveryError(const Json& payload) {
  const QString sessionId = text(payload, "session_id");
  const QString scope = text(payload, "scope");
  const QString code = text(payload, "code");
  if (code != kChannelUnavailableCode) return;
  if (scope == u"direct") {
    showOfflineReminderUnlessStreaming(sessionId);
    return;
  }
  if (scope != u"delegate" || sessionId.isEmpty()) return;
  im::ImDelegateStates delegates = state_.delegateStates.value();
  const auto entry = delegates.find(sessionId);
  if (entry == delegates.end()) return;
  entry->channelUnavailable = true;
  entry->lastErrorCode = code;
  state_.delegateStates = std::move(delegates);
}

void ImAgentDelivery::resortVisibleMessages() {
  im::MessageListModel& list = state_.messages.openList;
  QList<im::MessageModel> sorted = list.items();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const im::MessageModel& a, const im::MessageModel& b) {
                     return im::compareMessages(a, b) < 0;
                   });
  // Only rows out of place are written back, so a list already in order sees no change.
  for (qsizetype row = 0; row < sorted.size(); ++row)
    if (!(list.at(row) == sorted.at(row))) list.replaceAt(row, sorted.at(row));
  im_.rebuildMessageIdIndex();
}

} // namespace yorb::agentrun
