/*
 * Keeps the latest applicable toolbar of each session and tracks the one action per session that
 * is still waiting for an answer. A tap marks its item busy and sends a frame; the mark goes with
 * the next accepted snapshot or with a rejection, and some rejections also request a fresh
 * toolbar. Snapshots are filtered twice, on arrival and again on reading, because the session or
 * its chosen agent can change in between. Shared hashes are changed by copying the value, editing
 * the copy and assigning it back, and mostly only when something really changed. Session ids are
 * trimmed before they serve as keys.
 */
#include "agentrun/ImAgentToolbar.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"

#include <QUuid>

namespace yorb::agentrun {

namespace {

using json::field;
using json::Json;

// Keeps a log field from being blank, so "run_id=-" reads as no run.
QString orDash(const QString& value) {
  return value.isEmpty() ? QStringLiteral("-") : value;
}

QString flagText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Two codes are enough by themselves; "action_failed" also needs a message that names the toolbar
// and says what is wrong with it. "action_failed" with "Toolbar item not found" matches, while
// "action_failed" with "Agent is offline" doesn't and ends as a toast. Case and outer spaces don't
// matter.
bool isToolbarMismatchCode(const QString& code, const QString& msg) {
  const QString c = text::trimmed(code).toLower();
  const QString m = text::trimmed(msg).toLower();
  if (c == u"toolbar_mismatch" || c == u"invalid_action") return true;
  return c == u"action_failed" && m.contains(u"toolbar") &&
         (m.contains(u"invalid") || m.contains(u"mismatch") || m.contains(u"not found"));
}

void ImAgentToolbar::applyAgentToolbarSnapshot(const Json& payload) {
  // The snapshot may sit under "snapshot" or be the payload itself; anything but an object there
  // falls back to the whole payload.
  const Json& nested = field(payload, "snapshot");
  // Unreadable snapshots throw here, before anything changed.
  const AgentToolbarSnapshot snapshot =
      AgentToolbarSnapshot::fromJson(nested.is_object() ? nested : payload);
  const QString& sessionId = snapshot.sessionId;
  if (sessionId.isEmpty()) return;
  const QString target = im_.toolbarTargetAgentId(sessionId);
  // A snapshot refused here or by the agent test below also leaves the pending action in place, so
  // another agent's toolbar can't free a busy item.
  if (!im_.canRequestAgentToolbar(sessionId, target)) return;
  // A group chat shows only the toolbar of the agent it addresses.
  if (!target.isEmpty() && snapshot.agentId != target) return;
  QHash<QString, AgentToolbarSnapshot> all = state_.agentRuns.toolbarSnapshots.value();
  const auto stored = all.constFind(sessionId);
  // An equal snapshot isn't stored again, which spares whoever watches the hash a change that
  // changes nothing.
  if (stored == all.constEnd() || !(*stored == snapshot)) {
    all.insert(sessionId, snapshot);
    state_.agentRuns.toolbarSnapshots = std::move(all);
  }
  const AgentToolbarItem* queue = snapshot.item(QStringLiteral("show_queue"));
  core::writeLog(QStringLiteral("[queue-debug] front toolbar_snapshot session=") + sessionId +
                 QStringLiteral(" agent=") + snapshot.agentId + QStringLiteral(" visible=") +
                 (snapshot.visible ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" revision=") + QString::number(snapshot.revision) +
                 QStringLiteral(" has_show_queue=") +
                 (queue ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" queue_badge=\"") + (queue ? queue->badgeText : QString()) + u'"');
  // Outside the comparison above on purpose of the busy mark: a snapshot equal to the stored one
  // still answers the action and must free the item.
  clearPendingToolbarAction(sessionId);
}

void ImAgentToolbar::handleAgentToolbarActionAck(const Json& payload) {
  const QString sessionId = json::trimmedOrEmpty(field(payload, "session_id"));
  if (sessionId.isEmpty()) return;
  // A missing or non-boolean "accepted" counts as a rejection.
  const Json& accepted = field(payload, "accepted");
  // Accepted: the item stays busy until the session's next snapshot.
  if (accepted.is_boolean() && accepted.get<bool>()) return;
  const QString code = json::trimmedOrEmpty(field(payload, "code"));
  const QString msg = json::trimmedOrEmpty(field(payload, "msg"));
  // Freed before the toolbar is asked for again, so the item doesn't stay busy if that request
  // brings no answer.
  clearPendingToolbarAction(sessionId);
  if (isToolbarMismatchCode(code, msg)) {
    im_.requestAgentToolbar(sessionId);
    return;
  }
  // A rejection without a message frees the item silently.
  if (!msg.isEmpty()) core::requestToast(msg, true);
}

void ImAgentToolbar::clearPendingToolbarAction(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  ImAgentRunState& runs = state_.agentRuns;
  // Item and action id are two hashes under the same session key and have to be removed together.
  // Each is assigned back only if the key was there.
  QHash<QString, QString> items = runs.pendingToolbarItems.value();
  if (items.remove(id) > 0) runs.pendingToolbarItems = std::move(items);
  QHash<QString, QString> actions = runs.pendingToolbarActionIds.value();
  if (actions.remove(id) > 0) runs.pendingToolbarActionIds = std::move(actions);
}

void ImAgentToolbar::sendAgentToolbarAction(const QString& event, const AgentToolbarItem& item,
                                            const QString& sessionId,
                                            const AgentToolbarSnapshot& snapshot,
                                            const QString& optionId) {
  const QString id = text::trimmed(sessionId);
  // Without a toolbar id or an item id the action couldn't be addressed, so nothing is marked busy
  // and nothing is sent.
  if (id.isEmpty() || snapshot.toolbarId.isEmpty() || item.itemId.isEmpty()) return;
  // A random (version 4) UUID, 8-4-4-4-12 hex digits.
  const QString actionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  ImAgentRunState& runs = state_.agentRuns;
  // Marked before the frame is sent, so the item is already busy when an answer arrives. There is
  // one entry per session: a second action replaces the first one's item and id.
  QHash<QString, QString> items = runs.pendingToolbarItems.value();
  items.insert(id, item.itemId);
  runs.pendingToolbarItems = std::move(items);
  QHash<QString, QString> actions = runs.pendingToolbarActionIds.value();
  actions.insert(id, actionId);
  runs.pendingToolbarActionIds = std::move(actions);

  // Only a stop leaves a trace in the log, one line before sending with the run it is aimed at and
  // one after with the outcome. The client action id links the two.
  const bool stop = text::trimmed(item.actionId) == u"stop_output";
  if (stop) {
    const AgentOutputStates& all = runs.agentOutputStates.value();
    const auto record = all.constFind(id);
    const bool has = record != all.constEnd();
    core::writeLog(QStringLiteral("[stop-trace] frontend toolbar stop_output click session=") + id +
                   QStringLiteral(" item=") + item.itemId + QStringLiteral(" client_action_id=") +
                   actionId + QStringLiteral(" run_id=") + orDash(has ? record->runId : QString()) +
                   QStringLiteral(" state=") + orDash(has ? record->state : QString()));
  }
  // Toolbar id and revision come from the snapshot the caller passed, not from the stored one, so
  // they describe the toolbar that was tapped. "action_id" is the item's own; "client_action_id"
  // is the new UUID of this one tap.
  Json payload{{"session_id", id.toStdString()},
               {"toolbar_id", snapshot.toolbarId.toStdString()},
               {"revision", snapshot.revision},
               {"item_id", item.itemId.toStdString()},
               {"action_id", item.actionId.toStdString()},
               {"client_action_id", actionId.toStdString()},
               {"event", event.toStdString()},
               {"option_id", optionId.toStdString()}};
  const QString target = text::trimmed(snapshot.agentId);
  // The key is left out altogether when the snapshot names no agent.
  if (!target.isEmpty()) payload["target_agent_id"] = target.toStdString();
  const bool sent = im_.send(
      im::makeFrame(QStringLiteral("agent_toolbar_action"), state_.nowMs(), std::move(payload)),
      true);
  if (stop)
    core::writeLog(QStringLiteral("[stop-trace] frontend toolbar stop_output ") +
                   (sent ? QStringLiteral("sent") : QStringLiteral("NOT sent")) +
                   QStringLiteral(" session=") + id + QStringLiteral(" client_action_id=") +
                   actionId + QStringLiteral(" connected=") + flagText(im_.isConnected()) +
                   QStringLiteral(" authenticated=") + flagText(im_.isAuthenticated()));
}

void ImAgentToolbar::setGroupTargetAgent(const QString& sessionId, const QString& agentId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const std::optional<im::SessionModel> session = im_.findSession(id);
  // An unknown session counts as not being a group, so a target can't be set before the session is
  // known.
  if (!session || text::trimmed(session->type).toLower() != u"group") return;
  const QString agent = text::trimmed(agentId);
  ImAgentRunState& runs = state_.agentRuns;
  QHash<QString, QString> targets = runs.groupTargetAgents.value();
  // Every keystroke sets the target again: only a change asks for a toolbar.
  if (text::trimmed(targets.value(id)) == agent) return;
  if (agent.isEmpty()) {
    targets.remove(id);
    runs.groupTargetAgents = std::move(targets);
    // The toolbar snapshot is the session's binding to its agent; it goes with the target.
    QHash<QString, AgentToolbarSnapshot> snapshots = runs.toolbarSnapshots.value();
    if (snapshots.remove(id) > 0) runs.toolbarSnapshots = std::move(snapshots);
    clearPendingToolbarAction(id);
    return;
  }
  targets.insert(id, agent);
  // Stored before the request, since incoming snapshots are checked against the current target and
  // the new agent's toolbar would otherwise be refused.
  runs.groupTargetAgents = std::move(targets);
  im_.requestAgentToolbar(id);
}

std::optional<AgentToolbarSnapshot>
ImAgentToolbar::toolbarSnapshotFor(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return std::nullopt;
  const QHash<QString, AgentToolbarSnapshot>& all = state_.agentRuns.toolbarSnapshots.value();
  const auto stored = all.constFind(id);
  if (stored == all.constEnd()) return std::nullopt;
  const std::optional<im::SessionModel> session = im_.findSession(id);
  // With no session to check against, the stored snapshot is returned as it is.
  if (!session) return *stored;
  const QString type = text::trimmed(session->type).toLower();
  if (type == u"group") {
    const QString target = im_.toolbarTargetAgentId(id);
    // After a switch from agent A to agent B, A's snapshot stays stored but is hidden here until
    // B's replaces it.
    if (target.isEmpty() || target != stored->agentId) return std::nullopt;
    return *stored;
  }
  if (type == u"private") {
    // A private chat shows a toolbar if any one of these holds; the visitor set covers sessions
    // whose model doesn't carry the flag. Types other than group and private go on to the last
    // line and show what is stored.
    const bool applies = session->peerType == 2 || session->isVisitor ||
                         state_.sessions.visitorSessionIds.contains(id);
    if (!applies) return std::nullopt;
  }
  return *stored;
}

// Toolbars and both pending hashes go together, so no busy mark outlives the toolbar it belongs
// to.
void ImAgentToolbar::onRuntimeStateReset() {
  ImAgentRunState& runs = state_.agentRuns;
  runs.toolbarSnapshots = QHash<QString, AgentToolbarSnapshot>();
  runs.pendingToolbarItems = QHash<QString, QString>();
  runs.pendingToolbarActionIds = QHash<QString, QString>();
}

} // namespace yorb::agentrun
