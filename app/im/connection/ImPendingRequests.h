#pragma once

// The requests that wait for a reply carrying their sequence number, one table per request kind,
// and the side tables of file-list replies. Senders add an entry under ImService::nextRequestSeq
// and await it with their own time-out; ImReplyMatcher completes it.

#include "core/json/JsonReaders.h"
#include "im/connection/ImRequestCompleter.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace yorb::im {

using ImListCompleter = ImRequestCompleter<json::Json>; // a JSON array of objects
using ImMapCompleter = ImRequestCompleter<json::Json>;  // a JSON object
using ImVoidCompleter = ImRequestCompleter<void>;

struct ImPendingRequests {
  template <class C> using Table = QMap<qint64, C>;

  Table<ImListCompleter> fileList; // agent_file_list
  QHash<qint64, QString> fileListCurrentPathBySeq;
  QHash<qint64, QString> fileListMachineNameBySeq;
  Table<ImMapCompleter> audit; // audit_list_spans, audit_get_manifest, audit_get_content_chunk
  Table<ImMapCompleter> createFolder;  // agent_create_folder
  Table<ImVoidCompleter> skillUpload;  // agent_skill_upload
  Table<ImMapCompleter> skillEnable;   // agent_skill_enable
  Table<ImMapCompleter> skillDisable;  // agent_skill_disable
  Table<ImMapCompleter> skillRefresh;  // agent_skill_refresh: the reply's snapshot object
  Table<ImListCompleter> bindingsList; // agent_session_bindings_list
  Table<ImMapCompleter> sessionBind;   // agent_session_bind
};

// The failure text of requests ended by a disconnect.
inline constexpr const char* kConnectionClosedError = "连接已断开";
inline constexpr const char* kCreateFolderNoFolderError = "创建文件夹失败：未返回文件夹信息";

} // namespace yorb::im
