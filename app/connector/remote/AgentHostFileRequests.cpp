/*
 * Sends folder listings and folder creation to an agent host as chat socket frames and turns the
 * replies into coroutine results. A browser callback holds a weak pointer to the service and runs
 * listFolder or createFolder, which call the service's await methods. Those forward to
 * AgentHostFileRequests, which sends the frame and then waits in the pending table of its request
 * kind under the frame's sequence number. A listing's path and machine name travel beside the
 * reply, in two side tables keyed by the same number, and are collected once the files have
 * arrived.
 */
#include "connector/remote/AgentHostFileRequests.h"

#include "core/log/Log.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImRequestCall.h"

#include <QPointer>

namespace yorb::connector {

namespace {

using json::Json;

const QString kDiag = QStringLiteral("[file-list-diag] front ");

QString flagText(bool flag) {
  return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The type name of a sequence number as the frame carries it.
QString seqTypeName(qint64 seq) {
  return json::typeName(Json(seq));
}

// Takes a text out of a side table, so each stored text is handed out once and finished sequence
// numbers do not pile up. Nullopt means nothing was stored under `seq`, which stays distinct from
// a stored empty string.
std::optional<QString> takeText(QHash<qint64, QString>& table, qint64 seq) {
  const auto it = table.find(seq);
  if (it == table.end()) return std::nullopt;
  // Copied before the erase, since erasing invalidates the iterator and the text it refers to.
  QString text = *it;
  table.erase(it);
  return text;
}

// The parameters are taken by value because they live on in the coroutine frame; references could
// outlast the caller's strings while the reply is awaited. The untyped reply entries are converted
// to RemoteFileEntry here, so the browser never handles their JSON.
core::Task<core::Outcome<RemoteFileListing>> listFolder(QPointer<im::ImService> im, QString agentId,
                                                        QString sessionId,
                                                        std::optional<QString> folderId,
                                                        RemoteFileListOptions options) {
  using Result = core::Outcome<RemoteFileListing>;
  // The weak pointer is tested before the service is used; a destroyed service gives the same
  // wording as a refused send.
  if (!im) co_return Result::failure(QString::fromUtf8(im::kFileListRequest.sendFailedText));
  core::Task<core::Outcome<AgentFileListReply>> request =
      im->awaitFileList(agentId, std::move(folderId), sessionId, options.showHidden);
  const core::Outcome<AgentFileListReply> reply = co_await request;
  if (!reply.ok()) co_return Result::fromError(reply.error());
  RemoteFileListing listing;
  // The listing is all or nothing: if the second of three entries cannot be read, the first is
  // dropped too and the call fails with that entry's error.
  for (const Json& file : reply.value().files) {
    json::ReadResult<RemoteFileEntry> entry = RemoteFileEntry::fromJson(file);
    if (!entry.ok()) co_return Result::failure(entry.error);
    listing.entries.append(std::move(*entry.value));
  }
  // Both stay optional, so the caller can tell a host that sent no path or machine name from one
  // that did.
  listing.currentPath = reply.value().currentPath;
  listing.machineName = reply.value().machineName;
  co_return Result::success(std::move(listing));
}

// Works like listFolder, but builds the entry from the host's description of the new folder.
core::Task<core::Outcome<RemoteFileEntry>> createFolder(QPointer<im::ImService> im, QString agentId,
                                                        QString sessionId,
                                                        std::optional<QString> parentId,
                                                        QString name) {
  using Result = core::Outcome<RemoteFileEntry>;
  if (!im) co_return Result::failure(QString::fromUtf8(im::kCreateFolderRequest.sendFailedText));
  core::Task<core::Outcome<Json>> request =
      im->awaitCreateFolder(agentId, std::move(name), std::move(parentId), sessionId);
  const core::Outcome<Json> folder = co_await request;
  if (!folder.ok()) co_return Result::fromError(folder.error());
  RemoteFileEntry entry;
  entry.id = json::textForm(json::field(folder.value(), "id"));
  entry.name = json::textForm(json::field(folder.value(), "name"));
  // Set here without looking at the reply, since a folder was asked for. Fields other than id,
  // name and this one keep their defaults.
  entry.isDirectory = true;
  co_return Result::success(std::move(entry));
}

} // namespace

qint64 AgentHostFileRequests::requestFileList(const QString& agentId,
                                              const std::optional<QString>& parentId,
                                              const QString& sessionId, bool showHidden) {
  // The number is drawn before sending so that the outbound log line can carry it; the same number
  // is then handed to sendRequest, which lets the log lines of one request be matched.
  const qint64 seq = im_.nextRequestSeq();
  Json payload{{"agent_id", agentId.toStdString()},
               {"session_id", sessionId.toStdString()},
               {"show_hidden", showHidden}};
  // Without a parent the key is left out altogether, not sent as null. An empty but present parent
  // is still sent, as an empty string.
  if (parentId) payload["parent_id"] = parentId->toStdString();
  core::writeLog(kDiag + QStringLiteral("-> outbound seq=") + QString::number(seq) +
                 QStringLiteral(" seqType=") + seqTypeName(seq) + QStringLiteral(" payload=") +
                 json::textForm(payload));
  if (im::sendRequest(im_, im::kFileListRequest, std::move(payload), seq) == 0) {
    core::writeLog(kDiag + QStringLiteral("!! _sendPacket returned false seq=") +
                   QString::number(seq));
    return 0;
  }
  return seq;
}

// Passes no sequence number of its own, unlike requestFileList, and returns what sendRequest
// reports. An absent parent again means an absent `parent_id` key.
qint64 AgentHostFileRequests::requestCreateFolder(const QString& agentId, const QString& name,
                                                  const std::optional<QString>& parentId,
                                                  const QString& sessionId) {
  Json payload{{"agent_id", agentId.toStdString()},
               {"session_id", sessionId.toStdString()},
               {"name", name.toStdString()}};
  if (parentId) payload["parent_id"] = parentId->toStdString();
  return im::sendRequest(im_, im::kCreateFolderRequest, std::move(payload));
}

// Sends the request, then waits for the reply under the returned number. A refused send takes the
// same route with number 0, so that awaitRequestReply supplies the error for both cases. The
// result joins the files with the two side texts.
core::Task<core::Outcome<AgentFileListReply>>
AgentHostFileRequests::awaitFileList(QString agentId, std::optional<QString> parentId,
                                     QString sessionId, bool showHidden) {
  using Result = core::Outcome<AgentFileListReply>;
  co_await core::bindTo(this);
  im::ImState* state = &state_;
  // Only logged; elapsed times are taken from `startedAt`, so a clock change during the wait
  // cannot distort them.
  const qint64 t0 = state->nowMs();
  const qint64 startedAt = state->monotonicMs(); // the wait is timed apart from the wall clock
  core::writeLog(kDiag + QStringLiteral(">> request agentId=") + agentId +
                 QStringLiteral(" session=") + sessionId + QStringLiteral(" parent=") +
                 parentId.value_or(QStringLiteral("<root>")) + QStringLiteral(" showHidden=") +
                 flagText(showHidden) + QStringLiteral(" extCount=0 t=") + QString::number(t0));
  const qint64 seq = requestFileList(agentId, parentId, sessionId, showHidden);
  if (seq == 0) {
    core::writeLog(kDiag + QStringLiteral("!! send failed (seq=0)"));
  } else {
    core::writeLog(kDiag + QStringLiteral("-> sent seq=") + QString::number(seq) +
                   QStringLiteral(" seqType=") + seqTypeName(seq));
  }
  im::ImPendingRequests& requests = state->requests;
  // After a timeout no listing will collect the side texts of this number, so they are removed
  // here. The log line also lists the keys still pending, which shows whether a reply was awaited
  // under another number. `state`, `seq` and `startedAt` are captured by value because the
  // callback runs later.
  auto onTimedOut = [state, seq, startedAt] {
    state->requests.fileListCurrentPathBySeq.remove(seq);
    state->requests.fileListMachineNameBySeq.remove(seq);
    core::writeLog(kDiag + QStringLiteral("!! timeout seq=") + QString::number(seq) +
                   QStringLiteral(" waited=") + QString::number(state->monotonicMs() - startedAt) +
                   QStringLiteral("ms pendingKeys=") + state->requests.fileList.keysText());
  };
  core::Task<core::Outcome<Json>> waiting = im::awaitRequestReply(
      this, *state->scheduler, requests.fileList, im::kFileListRequest, seq, onTimedOut);
  const core::Outcome<Json> files = co_await waiting;
  // The refusal was already logged above, so this leaves before the lines that report a waiting
  // time.
  if (seq == 0) co_return Result::fromError(files.error());
  const QString waited = QString::number(state->monotonicMs() - startedAt);
  if (!files.ok()) {
    core::writeLog(kDiag + QStringLiteral("<< error seq=") + QString::number(seq) +
                   QStringLiteral(" waited=") + waited + QStringLiteral("ms err=") +
                   files.error().message);
    co_return Result::fromError(files.error());
  }
  core::writeLog(kDiag + QStringLiteral("<< done seq=") + QString::number(seq) +
                 QStringLiteral(" waited=") + waited + QStringLiteral("ms count=") +
                 QString::number(files.value().size()));
  AgentFileListReply reply;
  // Both texts are taken with the number of this request, so listings running at the same time do
  // not mix their paths or machine names.
  reply.currentPath = takeText(requests.fileListCurrentPathBySeq, seq);
  reply.files = files.value();
  reply.machineName = takeText(requests.fileListMachineNameBySeq, seq);
  co_return Result::success(std::move(reply));
}

// Needs no side tables: the reply's JSON is the whole result and goes back undecoded, to be read
// by createFolder above. Number 0 from a refused send is passed on to awaitRequestReply as it is.
core::Task<core::Outcome<Json>>
AgentHostFileRequests::awaitCreateFolder(QString agentId, QString name,
                                         std::optional<QString> parentId, QString sessionId) {
  co_await core::bindTo(this);
  const qint64 seq = requestCreateFolder(agentId, name, parentId, sessionId);
  core::Task<core::Outcome<Json>> waiting = im::awaitRequestReply(
      this, *state_.scheduler, state_.requests.createFolder, im::kCreateFolderRequest, seq);
  co_return co_await waiting;
}

RemoteListDirectory remoteListDirectory(im::ImService& im, QString agentId, QString sessionId) {
  // The lambda is not a coroutine itself: it passes copies of its captures to listFolder, so a
  // running request does not depend on the callback object staying alive. The captures are copied,
  // not moved, because the callback may be called many times.
  return [im = QPointer<im::ImService>(&im), agentId = std::move(agentId),
          sessionId = std::move(sessionId)](std::optional<QString> folderId,
                                            RemoteFileListOptions options) {
    return listFolder(im, agentId, sessionId, std::move(folderId), options);
  };
}

RemoteCreateFolder remoteCreateFolder(im::ImService& im, QString agentId, QString sessionId) {
  // Built like the listing callback, with the captured agent and session copied for each call.
  return [im = QPointer<im::ImService>(&im), agentId = std::move(agentId),
          sessionId = std::move(sessionId)](std::optional<QString> parentId, QString name) {
    return createFolder(im, agentId, sessionId, std::move(parentId), std::move(name));
  };
}

} // namespace yorb::connector

// ---- The facade operations of remote files -----------------------------------------------------
namespace yorb::im {

namespace {
// Finds the part that does the work for the facade methods below. The pointer is dereferenced
// directly, so the part must belong to the service before one of them is called.
connector::AgentHostFileRequests& hostFiles(const ImService& im) {
  return *im.part<connector::AgentHostFileRequests>();
}
} // namespace

qint64 ImService::requestFileList(const QString& agentId, const std::optional<QString>& parentId,
                                  const QString& sessionId, bool showHidden) {
  return hostFiles(*this).requestFileList(agentId, parentId, sessionId, showHidden);
}

qint64 ImService::requestCreateFolder(const QString& agentId, const QString& name,
                                      const std::optional<QString>& parentId,
                                      const QString& sessionId) {
  return hostFiles(*this).requestCreateFolder(agentId, name, parentId, sessionId);
}

// Returns the part's task directly without being a coroutine itself; the strings are moved along
// because this method has no further use for them.
core::Task<core::Outcome<connector::AgentFileListReply>>
ImService::awaitFileList(QString agentId, std::optional<QString> parentId, QString sessionId,
                         bool showHidden) {
  return hostFiles(*this).awaitFileList(std::move(agentId), std::move(parentId),
                                        std::move(sessionId), showHidden);
}

core::Task<core::Outcome<json::Json>> ImService::awaitCreateFolder(QString agentId, QString name,
                                                                   std::optional<QString> parentId,
                                                                   QString sessionId) {
  return hostFiles(*this).awaitCreateFolder(std::move(agentId), std::move(name),
                                            std::move(parentId), std::move(sessionId));
}

} // namespace yorb::im
