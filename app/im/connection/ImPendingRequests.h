#pragma once

// The requests that wait for a reply carrying their sequence number: one table per reply command,
// each entry a one-shot completer. A sender takes ImService::nextRequestSeq, sends its frame on
// the authenticated socket (ImRequestCall.h), puts the completer into its table with wait(),
// which arms the request's one-shot time-out, and awaits it; ImReplyMatcher (or the command's
// handler) takes the entry out with takeReply() and completes it. An entry leaves its table
// before it is completed, so a reply and a time-out never both end it; a reply that finds no
// waiting entry is logged and dropped, and a time-out that finds none does nothing.

#include "core/async/Outcome.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "im/connection/ImRequestCompleter.h"
#include "im/connection/ImScheduler.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::im {

// One kind of request that waits for its reply: the request frame's command, how long the reply
// is waited for, and the failure texts of a send the socket refused and of a reply that did not
// come in time.
struct ImRequestKind {
  const char* command;
  qint64 timeoutMs;
  const char* sendFailedText;
  const char* timedOutText;
};

inline constexpr ImRequestKind kFileListRequest{"agent_file_list", 15000, "发送文件列表请求失败",
                                                "文件列表请求超时"};
inline constexpr ImRequestKind kCreateFolderRequest{"agent_create_folder", 15000,
                                                    "发送创建文件夹请求失败", "创建文件夹请求超时"};

// How a failed socket request reads where the user sees it.
inline QString requestFailureDisplayText(const QString& reason) {
  return QStringLiteral("Exception: ") + reason;
}

template <class T> class ImPendingTable {
public:
  using Completer = ImRequestCompleter<T>;
  using mapped_type = Completer;

  // `replyCommand` names the table in the line of a dropped reply.
  explicit ImPendingTable(const char* replyCommand) : replyCommand_(replyCommand) {}
  ImPendingTable(const ImPendingTable&) = delete;
  ImPendingTable& operator=(const ImPendingTable&) = delete;

  bool contains(qint64 seq) const { return entries_.contains(seq); }
  bool isEmpty() const { return entries_.isEmpty(); }
  qsizetype size() const { return entries_.size(); }
  QList<qint64> keys() const { return entries_.keys(); }
  // "[k1, k2]", for diagnostic lines.
  QString keysText() const {
    QStringList keys;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
      keys << QString::number(it.key());
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
  }

  // An entry without a time-out of its own (its sender keeps the time).
  void insert(qint64 seq, Completer completer) { entries_.insert(seq, std::move(completer)); }

  // Puts a new waiting request under `seq` and arms its one-shot time-out: when it fires while
  // the entry is still here, the entry leaves the table and, unless it has completed,
  // `onTimedOut` runs and the request fails with the kind's time-out text. The timer is not
  // cancelled by the reply; it then finds nothing.
  Completer wait(ImScheduler& scheduler, qint64 seq, const ImRequestKind& kind,
                 std::function<void()> onTimedOut = {}) {
    Completer completer;
    entries_.insert(seq, completer);
    const std::weak_ptr<bool> alive = alive_;
    scheduler.start(
        kind.timeoutMs, false, [this, alive, seq, kind, onTimedOut = std::move(onTimedOut)] {
          // A table gone with its service leaves nothing to time out.
          if (alive.expired()) return;
          std::optional<Completer> timedOut = take(seq);
          if (!timedOut) return;
          if (onTimedOut) onTimedOut();
          timedOut->complete(
              core::Outcome<T>::timeout(QString::fromUtf8(kind.timedOutText), int(kind.timeoutMs)));
        });
    return completer;
  }

  // Takes the entry out; none when there is none or it has already completed.
  std::optional<Completer> take(std::optional<qint64> seq) {
    if (!seq) return std::nullopt;
    const auto it = entries_.find(*seq);
    if (it == entries_.end()) return std::nullopt;
    Completer completer = *it;
    entries_.erase(it);
    if (completer.isCompleted()) return std::nullopt;
    return completer;
  }

  // take() for a reply whose raw `seq` gave `key`: a reply that finds no waiting request (late,
  // repeated, or never asked for) is logged and dropped.
  std::optional<Completer> takeReply(std::optional<qint64> key, const json::Json& rawSeq) {
    std::optional<Completer> completer = take(key);
    if (!completer)
      core::writeLog(QStringLiteral("[pending-request] ") + QLatin1String(replyCommand_) +
                     QStringLiteral(" dropped: no pending request for seq=") +
                     json::textForm(rawSeq));
    return completer;
  }

  // Empties the table, giving every entry that waited (a disconnect ends them).
  QList<Completer> takeAll() {
    QList<Completer> all = entries_.values();
    entries_.clear();
    return all;
  }

private:
  const char* replyCommand_;
  QMap<qint64, Completer> entries_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

using ImListCompleter = ImRequestCompleter<json::Json>; // a JSON array
using ImMapCompleter = ImRequestCompleter<json::Json>;  // a JSON object
using ImVoidCompleter = ImRequestCompleter<void>;

struct ImPendingRequests {
  ImPendingTable<json::Json> fileList{"agent_file_list_resp"}; // a JSON array of file objects
  // Filled by a file-list reply, taken out by the waiting request.
  QHash<qint64, QString> fileListCurrentPathBySeq;
  QHash<qint64, QString> fileListMachineNameBySeq;
  ImPendingTable<json::Json> audit{"audit_*_resp"}; // audit_list_spans, audit_get_manifest,
                                                    // audit_get_content_chunk
  ImPendingTable<json::Json> createFolder{"agent_create_folder_resp"};
  ImPendingTable<void> skillUpload{"agent_skill_upload_resp"};
  ImPendingTable<json::Json> skillEnable{"agent_skill_enable_resp"};
  ImPendingTable<json::Json> skillDisable{"agent_skill_disable_resp"};
  // agent_skill_refresh: the reply's snapshot object
  ImPendingTable<json::Json> skillRefresh{"agent_skill_refresh_resp"};
  ImPendingTable<json::Json> bindingsList{"agent_session_bindings_list_resp"};
  ImPendingTable<json::Json> sessionBind{"agent_session_bind_resp"};
};

// The failure text of requests ended by a disconnect.
inline constexpr const char* kConnectionClosedError = "连接已断开";
inline constexpr const char* kCreateFolderNoFolderError = "创建文件夹失败：未返回文件夹信息";

} // namespace yorb::im
