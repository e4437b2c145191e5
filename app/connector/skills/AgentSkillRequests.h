#pragma once

// The agent host's skills, changed over the chat socket: enable or disable a library skill in a
// scope, upload a changed command back to the library, and ask for a fresh toolbar snapshot. The
// service relays each request to the host, and the host's reply comes back with the same sequence
// number (ImReplyMatcher completes it). A part of ImService; screens reach it through the free
// functions below, which fail like a refused send when the part is missing.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/connection/ImPendingRequests.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QString>

namespace yorb::im {
class ImService;
}

namespace yorb::connector {

inline constexpr im::ImRequestKind kSkillEnableRequest{"agent_skill_enable", 15000,
                                                       "发送启用请求失败", "启用请求超时"};
inline constexpr im::ImRequestKind kSkillDisableRequest{"agent_skill_disable", 15000,
                                                        "发送卸载请求失败", "卸载请求超时"};
inline constexpr im::ImRequestKind kSkillRefreshRequest{"agent_skill_refresh", 20000,
                                                        "发送刷新请求失败", "刷新请求超时"};
inline constexpr im::ImRequestKind kSkillUploadRequest{"agent_skill_upload", 15000,
                                                       "发送上传请求失败", "上传请求超时"};

// The one force value: an unmanaged skill folder is replaced by a link to the library's copy.
inline constexpr const char* kSkillForceReplaceWithLink = "replace_with_link";

class AgentSkillRequests : public im::ImPart {
public:
  using ImPart::ImPart;

  // The send steps: the sequence number of the sent frame, or 0 when the socket refused it.
  qint64 requestSkillEnable(const QString& agentId, const QString& name, const QString& scope,
                            const QString& force, const QString& sessionId);
  qint64 requestSkillDisable(const QString& agentId, const QString& name, const QString& scope,
                             const QString& sessionId);
  qint64 requestSkillRefresh(const QString& agentId, const QString& sessionId);
  qint64 requestSkillUpload(const QString& agentId, const QString& name, const QString& sessionId);

  // Each fails with its kind's send-failure text when the send is refused, with its time-out
  // text after the kind's wait, and with the host's `error` unchanged.
  core::Task<core::Outcome<json::Json>>
  enableAgentSkill(QString agentId, QString name, QString scope, QString force, QString sessionId);
  core::Task<core::Outcome<json::Json>> disableAgentSkill(QString agentId, QString name,
                                                          QString scope, QString sessionId);
  // The snapshot has already been applied to the chat's toolbar when this completes.
  core::Task<core::Outcome<agentrun::AgentToolbarSnapshot>> refreshAgentSkills(QString agentId,
                                                                               QString sessionId);
  core::Task<core::Outcome<void>> uploadAgentSkill(QString agentId, QString name,
                                                   QString sessionId);
};

core::Task<core::Outcome<json::Json>> enableAgentSkill(im::ImService* im, QString agentId,
                                                       QString name, QString scope, QString force,
                                                       QString sessionId);
core::Task<core::Outcome<json::Json>> disableAgentSkill(im::ImService* im, QString agentId,
                                                        QString name, QString scope,
                                                        QString sessionId);
core::Task<core::Outcome<agentrun::AgentToolbarSnapshot>>
refreshAgentSkills(im::ImService* im, QString agentId, QString sessionId);
core::Task<core::Outcome<void>> uploadAgentSkill(im::ImService* im, QString agentId, QString name,
                                                 QString sessionId);

} // namespace yorb::connector
