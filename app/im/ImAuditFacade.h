#pragma once

// The conversation audit requests of the chat service's facade: a reply's manifest, its span
// pages and its content chunks, each sent with a fresh seq on the authenticated socket and
// answered by the reply with the same seq, or failed after 15 s. ImService carries them; they are
// defined in ImAuditRequests.cpp and wait in the audit group of the pending requests.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::im {

class ImService;

class ImAuditFacade {
public:
  // An empty text or an absent number leaves its payload key out.
  struct AuditRequestFields {
    QString agentId;
    std::optional<qint64> revision;
    QString cursor;
    std::optional<qint64> limit;
    QString contentId;
    std::optional<qint64> maxBytes;
  };
  // The seq, or 0 when the socket refused the frame.
  qint64 sendAuditRequest(const QString& command, const QString& sessionId, const QString& msgId,
                          const AuditRequestFields& fields = {});
  // The reply payload (an object; one that was not gets the "AUDIT_INTERNAL" error), or the
  // failure of a refused send or of no reply within 15 s.
  core::Task<core::Outcome<json::Json>> requestAudit(QString command, QString sessionId,
                                                     QString msgId, AuditRequestFields fields);
  core::Task<core::Outcome<json::Json>> auditGetManifest(QString agentId, QString msgId,
                                                         QString sessionId);
  core::Task<core::Outcome<json::Json>> auditListSpans(QString agentId, QString cursor,
                                                       QString msgId,
                                                       std::optional<qint64> revision,
                                                       QString sessionId);
  core::Task<core::Outcome<json::Json>>
  auditGetContentChunk(QString agentId, QString contentId, QString cursor, qint64 maxBytes,
                       QString msgId, std::optional<qint64> revision, QString sessionId);
  // The reply matcher's entry for an audit reply.
  void completeAuditRequest(const json::Json& seq, const json::Json& payload);

protected:
  ImAuditFacade() = default;
  ~ImAuditFacade() = default;
  ImAuditFacade(const ImAuditFacade&) = delete;
  ImAuditFacade& operator=(const ImAuditFacade&) = delete;

private:
  // The one chat service this facade is part of.
  ImService& service();
};

} // namespace yorb::im
