#pragma once

// Folders on an agent host, listed and created over the chat socket: the request frame names the
// agent and the chat session, the service relays it to the host, and the host's reply comes back
// with the same sequence number (ImReplyMatcher completes it). A part of ImService, which
// forwards requestFileList, requestCreateFolder, awaitFileList and awaitCreateFolder here.
//
// The listing path logs "[file-list-diag] " lines with ids and paths only.

#include "connector/remote/RemoteFileEntry.h"
#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "records/connector/AgentFileListReply.h"

#include <QString>

#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::connector {

class AgentHostFileRequests : public im::ImPart {
public:
  using ImPart::ImPart;

  // The sequence number of the sent frame, or 0 when the socket refused it (not connected and
  // authenticated). No parent id: the host's default folder.
  qint64 requestFileList(const QString& agentId, const std::optional<QString>& parentId,
                         const QString& sessionId, bool showHidden);
  qint64 requestCreateFolder(const QString& agentId, const QString& name,
                             const std::optional<QString>& parentId, const QString& sessionId);

  // Fail with "发送文件列表请求失败" / "发送创建文件夹请求失败" when the send is refused, with
  // "文件列表请求超时" / "创建文件夹请求超时" after 15 s without a reply, and with the host's own
  // error text unchanged.
  core::Task<core::Outcome<AgentFileListReply>> awaitFileList(QString agentId,
                                                              std::optional<QString> parentId,
                                                              QString sessionId, bool showHidden);
  core::Task<core::Outcome<json::Json>> awaitCreateFolder(QString agentId, QString name,
                                                          std::optional<QString> parentId,
                                                          QString sessionId);
};

// The browser's callbacks for one agent and one chat session. A service gone meanwhile fails the
// request as a refused send.
RemoteListDirectory remoteListDirectory(im::ImService& im, QString agentId, QString sessionId);
RemoteCreateFolder remoteCreateFolder(im::ImService& im, QString agentId, QString sessionId);

} // namespace yorb::connector
