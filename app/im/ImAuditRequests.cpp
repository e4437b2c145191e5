// The conversation audit requests of the chat service (ImAuditFacade). A late reply finds nothing
// and is dropped.
#include "im/ImAuditFacade.h"

#include "core/i18n/Translations.h"
#include "im/ImService.h"
#include "im/connection/ImFrameSender.h"
#include "im/connection/ImReplyMatcher.h"

namespace yorb::im {

namespace {

using json::Json;

// The texts are translated where the failure is handed on (requestAudit).
constexpr ImRequestKind kAuditRequest{"audit", 15000, "", ""};
constexpr qint64 kAuditSpanPageSize = 50;

} // namespace

ImService& ImAuditFacade::service() {
  return static_cast<ImService&>(*this);
}

qint64 ImAuditFacade::sendAuditRequest(const QString& command, const QString& sessionId,
                                       const QString& msgId, const AuditRequestFields& fields) {
  ImService& im = service();
  const qint64 seq = im.nextRequestSeq();
  Json payload = Json::object();
  payload["session_id"] = sessionId.toStdString();
  payload["msg_id"] = msgId.toStdString();
  if (!fields.agentId.isEmpty()) payload["agent_id"] = fields.agentId.toStdString();
  if (fields.revision) payload["revision"] = *fields.revision;
  if (!fields.cursor.isEmpty()) payload["cursor"] = fields.cursor.toStdString();
  if (fields.limit) payload["limit"] = *fields.limit;
  if (!fields.contentId.isEmpty()) payload["content_id"] = fields.contentId.toStdString();
  if (fields.maxBytes) payload["max_bytes"] = *fields.maxBytes;
  return im.send(makeFrame(command, seq, std::move(payload)), true) ? seq : 0;
}

core::Task<core::Outcome<Json>> ImAuditFacade::requestAudit(QString command, QString sessionId,
                                                            QString msgId,
                                                            AuditRequestFields fields) {
  using Result = core::Outcome<Json>;
  ImService* im = &service();
  co_await core::bindTo(im);
  const qint64 seq = sendAuditRequest(command, sessionId, msgId, fields);
  if (seq == 0) co_return Result::failure(i18n::tr(u"chat_audit_detail_send_request_failed"));
  const ImRequestCompleter<Json> completer =
      im->state().requests.audit.wait(*im->state().scheduler, seq, kAuditRequest);
  Result out = co_await completer;
  if (out.timedOut())
    co_return Result::timeout(i18n::tr(u"chat_audit_detail_request_timeout"),
                              int(kAuditRequest.timeoutMs));
  co_return out;
}

core::Task<core::Outcome<Json>> ImAuditFacade::auditGetManifest(QString agentId, QString msgId,
                                                                QString sessionId) {
  AuditRequestFields fields;
  fields.agentId = std::move(agentId);
  auto request = requestAudit(QStringLiteral("audit_get_manifest"), std::move(sessionId),
                              std::move(msgId), std::move(fields));
  co_return co_await std::move(request);
}

core::Task<core::Outcome<Json>> ImAuditFacade::auditListSpans(QString agentId, QString cursor,
                                                              QString msgId,
                                                              std::optional<qint64> revision,
                                                              QString sessionId) {
  AuditRequestFields fields;
  fields.agentId = std::move(agentId);
  fields.revision = revision;
  fields.cursor = std::move(cursor);
  fields.limit = kAuditSpanPageSize;
  auto request = requestAudit(QStringLiteral("audit_list_spans"), std::move(sessionId),
                              std::move(msgId), std::move(fields));
  co_return co_await std::move(request);
}

core::Task<core::Outcome<Json>>
ImAuditFacade::auditGetContentChunk(QString agentId, QString contentId, QString cursor,
                                    qint64 maxBytes, QString msgId, std::optional<qint64> revision,
                                    QString sessionId) {
  AuditRequestFields fields;
  fields.agentId = std::move(agentId);
  fields.revision = revision;
  fields.cursor = std::move(cursor);
  fields.contentId = std::move(contentId);
  fields.maxBytes = maxBytes;
  auto request = requestAudit(QStringLiteral("audit_get_content_chunk"), std::move(sessionId),
                              std::move(msgId), std::move(fields));
  co_return co_await std::move(request);
}

void ImAuditFacade::completeAuditRequest(const Json& seq, const Json& payload) {
  std::optional<ImRequestCompleter<Json>> completer =
      service().state().requests.audit.takeReply(replySeqKey(seq, true), seq);
  if (!completer) return;
  if (payload.is_object()) {
    completer->complete(core::Outcome<Json>::success(payload));
    return;
  }
  completer->complete(core::Outcome<Json>::success(
      Json{{"error_code", "AUDIT_INTERNAL"},
           {"error_message", i18n::tr(u"chat_audit_detail_response_malformed").toStdString()}}));
}

} // namespace yorb::im
