/*
 * Routes a reply frame to the table of waiting requests for its command, takes the matching entry
 * out by sequence number and completes it with a result or an error text; audit replies are passed
 * on to the service instead. File listings and skill refreshes have paths of their own, which also
 * accept a non-integer sequence number and store extra state. Completing an entry resumes the
 * waiting coroutine on the spot, so whatever the sender reads afterwards has to be stored first. A
 * disconnect empties several of the tables without any reply.
 */
#include "im/connection/ImReplyMatcher.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "records/ImFrameError.h"

#include <cmath>
#include <limits>

namespace yorb::im {

namespace {

using json::Json;

const QString kFileListDiag = QStringLiteral("[file-list-diag] front ");

// Only the keys are listed, not their values: {"files":[],"total":0} becomes [files, total].
QString payloadKeysText(const Json& payload) {
  if (!payload.is_object()) return QStringLiteral("<not_map>");
  QStringList keys;
  for (auto it = payload.begin(); it != payload.end(); ++it)
    keys << QString::fromStdString(it.key());
  return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The objects of a list; anything else gives an empty list.
Json objectsOf(const Json& value) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  for (const Json& item : value)
    if (item.is_object()) out.push_back(item);
  return out;
}

// A value that is not a string comes out like an empty one, so a single isEmpty check in the
// caller covers both.
QString nonEmptyText(const Json& payload, const char* key) {
  const Json& value = json::field(payload, key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// Keep this list in step with the branches of completePendingRequest: a command without a branch
// there is ignored without a log line, and one missing here is not recognised as a reply.
bool isPendingReplyCommand(const QString& command) {
  static const QStringList replies = {QStringLiteral("agent_file_list_resp"),
                                      QStringLiteral("audit_get_manifest_resp"),
                                      QStringLiteral("audit_list_spans_resp"),
                                      QStringLiteral("audit_get_content_chunk_resp"),
                                      QStringLiteral("agent_create_folder_resp"),
                                      QStringLiteral("agent_session_bindings_list_resp"),
                                      QStringLiteral("agent_skill_upload_resp"),
                                      QStringLiteral("agent_skill_enable_resp"),
                                      QStringLiteral("agent_skill_disable_resp"),
                                      QStringLiteral("agent_skill_refresh_resp")};
  return replies.contains(command);
}

std::optional<qint64> replySeqKey(const Json& seq, bool truncateFloats) {
  if (seq.is_number_integer()) return seq.get<qint64>();
  if (seq.is_number_unsigned()) {
    const auto value = seq.get<quint64>();
    if (value > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(value);
  }
  if (truncateFloats && seq.is_number_float()) {
    // With truncation 1234.9 becomes 1234 and -1.5 becomes -1. The bound lies just under 2^63
    // (about 9.22e18), since converting a double outside the qint64 range is undefined behaviour.
    const double value = seq.get<double>();
    // Out of range (or not a number) matches no request.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return std::nullopt;
    return qint64(std::trunc(value));
  }
  return std::nullopt;
}

std::optional<QString> replyError(const Json& payload) {
  if (!payload.is_object() || !payload.contains("error")) return std::nullopt;
  // An error that is present but has an empty text form counts as no error, and the reply is then
  // handled as a success.
  const QString text = json::textForm(payload.at("error"));
  if (text.isEmpty()) return std::nullopt;
  return text;
}

void ImReplyMatcher::completePendingRequest(const QString& command, const Json& frame) {
  const Json& seq = json::field(frame, "seq");
  const Json& payload = json::field(frame, "payload");
  ImPendingRequests& r = state_.requests;
  if (command == QLatin1String("agent_file_list_resp")) {
    completeFileList(seq, payload);
  } else if (command == QLatin1String("audit_get_manifest_resp") ||
             command == QLatin1String("audit_list_spans_resp") ||
             command == QLatin1String("audit_get_content_chunk_resp")) {
    im_.completeAuditRequest(seq, payload);
  } else if (command == QLatin1String("agent_create_folder_resp")) {
    auto completer = r.createFolder.takeReply(replySeqKey(seq, false), seq);
    if (!completer) return;
    // The entry has left the table by now, so every branch must complete or fail it; a path that
    // did neither would leave the sender waiting.
    if (const auto error = replyError(payload)) {
      completer->fail(*error);
    } else if (json::field(payload, "folder").is_object()) {
      // The sender gets the folder object alone, not the whole payload; a reply with neither an
      // error nor a folder object fails the request.
      completer->complete(core::Outcome<Json>::success(payload.at("folder")));
    } else {
      completer->fail(QString::fromUtf8(kCreateFolderNoFolderError));
    }
  } else if (command == QLatin1String("agent_session_bindings_list_resp")) {
    auto completer = r.bindingsList.takeReply(replySeqKey(seq, false), seq);
    if (!completer) return;
    if (const auto error = replyError(payload)) {
      completer->fail(*error);
    } else {
      // Elements that are not objects are dropped, so [{"a":1}, 7] becomes [{"a":1}], and a value
      // that is not a list succeeds as an empty list.
      completer->complete(
          core::Outcome<Json>::success(objectsOf(json::field(payload, "bindings"))));
    }
  } else if (command == QLatin1String("agent_skill_upload_resp")) {
    auto completer = r.skillUpload.takeReply(replySeqKey(seq, false), seq);
    if (!completer) return;
    if (const auto error = replyError(payload)) {
      completer->fail(*error);
    } else {
      // The absence of an error is the whole result; nothing else in the payload reaches the
      // sender.
      completer->complete(core::Outcome<void>::success());
    }
  } else if (command == QLatin1String("agent_skill_enable_resp")) {
    completeMapRequest(seq, payload, r.skillEnable);
  } else if (command == QLatin1String("agent_skill_disable_resp")) {
    completeMapRequest(seq, payload, r.skillDisable);
  } else if (command == QLatin1String("agent_skill_refresh_resp")) {
    completeSkillRefresh(seq, payload);
  }
}

void ImReplyMatcher::completeMapRequest(const Json& seq, const Json& payload,
                                        ImPendingTable<Json>& table) {
  auto completer = table.takeReply(replySeqKey(seq, false), seq);
  if (!completer) return;
  // A payload that is not an object counts as an empty map, so the request succeeds with {}
  // instead of failing.
  const Json map = payload.is_object() ? payload : Json::object();
  if (const auto error = replyError(map)) {
    completer->fail(*error);
    return;
  }
  completer->complete(core::Outcome<Json>::success(map));
}

void ImReplyMatcher::completeFileList(const Json& seq, const Json& payload) {
  ImPendingRequests& r = state_.requests;
  const bool isInt = seq.is_number_integer() || seq.is_number_unsigned();
  core::writeLog(kFileListDiag + QStringLiteral("<< recv resp rawSeq=") + json::textForm(seq) +
                 QStringLiteral(" rawSeqType=") + json::typeName(seq) + QStringLiteral(" isInt=") +
                 (isInt ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" pendingKeys=") + r.fileList.keysText() +
                 QStringLiteral(" payloadKeys=") + payloadKeysText(payload));
  std::optional<qint64> key;
  if (isInt) {
    key = replySeqKey(seq, false);
  } else if (seq.is_number_float()) {
    // Sequence numbers are microseconds, below 2^53, so a number that passed through a double
    // keeps its value.
    key = replySeqKey(seq, true);
    if (key && r.fileList.contains(*key))
      core::writeLog(kFileListDiag + QStringLiteral("<< seq matched via num.toInt fallback raw=") +
                     json::textForm(seq) + QStringLiteral(" -> ") + QString::number(*key));
  }
  // The key is checked before anything is taken, so an unmatched reply is logged and leaves the
  // table as it was.
  if (!key || !r.fileList.contains(*key)) {
    core::writeLog(kFileListDiag + QStringLiteral("!! resp dropped: no pending match for seq=") +
                   json::textForm(seq) + QStringLiteral(" (type=") + json::typeName(seq) +
                   QLatin1Char(')'));
    return;
  }
  auto completer = r.fileList.take(key);
  if (!completer) return;
  // From here on each exit has to end the request, because its entry is no longer in the table:
  // with the reply's error, with the type error, or with the list.
  if (const auto error = replyError(payload)) {
    core::writeLog(kFileListDiag + QStringLiteral("<< resp error seq=") + QString::number(*key) +
                   QStringLiteral(" err=") + *error);
    completer->fail(*error);
    return;
  }
  // The listing reads the file objects; an element it cannot read fails the whole listing there.
  const Json& files = json::field(payload, "files");
  // A null value passes and becomes an empty list further down, whereas a string or an object
  // fails the request rather than looking like an empty folder.
  if (!files.is_null() && !files.is_array()) {
    const QString error = QStringLiteral("files expects a list, got ") + json::typeName(files);
    core::writeLog(kFileListDiag + QStringLiteral("<< resp error seq=") + QString::number(*key) +
                   QStringLiteral(" err=") + error);
    completer->fail(error);
    return;
  }
  const QString currentPath = nonEmptyText(payload, "current_path");
  const QString machineName = nonEmptyText(payload, "machine_name");
  // Both texts must be stored before complete() below, which resumes the sender at once. An empty
  // text adds no entry for this sequence number.
  if (!currentPath.isEmpty()) r.fileListCurrentPathBySeq.insert(*key, currentPath);
  if (!machineName.isEmpty()) r.fileListMachineNameBySeq.insert(*key, machineName);
  Json list = files.is_array() ? files : Json::array();
  core::writeLog(kFileListDiag + QStringLiteral("<< resp ok seq=") + QString::number(*key) +
                 QStringLiteral(" count=") + QString::number(list.size()));
  completer->complete(core::Outcome<Json>::success(std::move(list)));
}

void ImReplyMatcher::completeSkillRefresh(const Json& seq, const Json& payload) {
  // Truncation is on here, so a seq that arrives as 42.0 still gives the key 42.
  auto completer = state_.requests.skillRefresh.takeReply(replySeqKey(seq, true), seq);
  if (!completer) return;
  const Json map = payload.is_object() ? payload : Json::object();
  if (const auto error = replyError(map)) {
    completer->fail(*error);
    return;
  }
  // The agent-run part reads the snapshot into its own type when the request completes. An
  // unreadable snapshot fails the request here: its entry has already left the table, so no
  // time-out would end it.
  try {
    // Applied before the request completes, so the sender resumes with the snapshot already in
    // place.
    im_.applyAgentToolbarSnapshot(map);
  } catch (const ImFrameError& error) {
    completer->fail(QString::fromUtf8(error.what()));
    return;
  }
  // The sender receives the inner object only; when it is not an object the request still
  // succeeds, with {}.
  const Json& snapshot = json::field(map, "snapshot");
  completer->complete(
      core::Outcome<Json>::success(snapshot.is_object() ? snapshot : Json::object()));
}

// File listings end as a success with an empty list, while the other tables emptied here fail with
// the connection-closed text. The bindingsList and skillRefresh tables are not touched, so a
// disconnect does not end their requests here.
void ImReplyMatcher::failForDisconnect() {
  ImPendingRequests& r = state_.requests;
  const QString closed = QString::fromUtf8(kConnectionClosedError);
  // Each table is emptied first: a woken sender may add a new request.
  for (ImListCompleter completer : r.fileList.takeAll())
    completer.complete(core::Outcome<Json>::success(Json::array()));
  for (auto* table : {&r.createFolder, &r.skillEnable, &r.skillDisable, &r.sessionBind})
    for (ImMapCompleter completer : table->takeAll())
      completer.fail(closed);
  for (ImVoidCompleter completer : r.skillUpload.takeAll())
    completer.fail(closed);
}

} // namespace yorb::im
