#pragma once

// What the audit detail page shows of one audited turn, as data: the lenient value readers every
// audit reader uses, the report's sections in order with the seven statistics, the turn's
// duration, the provider label with its name rules, the target selector, and the catalog of the
// agent clients the application knows (the local connector's system page reads it too).

#include "core/json/JsonReaders.h"
#include "records/connector/AgentClientTypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace yorb::agentrun {

// ---- Value readers
// The trimmed text form; none for none, empty text and "null".
std::optional<QString> nonEmptyAuditText(const json::Json& value);
// A number's integer part, or a text that is a decimal integer; none otherwise.
std::optional<qint64> auditInt(const json::Json& value);
// An object as it is; anything else an empty object.
json::Json auditMap(const json::Json& value);
// The object items of a list, in order; anything else an empty list.
QList<json::Json> auditMapList(const json::Json& value);
// "—" for nothing; a number with its integer digits grouped by ","; anything else its text.
QString formatAuditValue(const json::Json& value);
// The error text of an audit reply ("CODE: message"); none when `error_code` is empty or "null".
std::optional<QString> auditReplyError(const json::Json& payload);

// ---- The report
struct AuditStatItem {
  QString labelKey;
  json::Json value; // null when absent
};

struct AuditReportHeaderData {
  std::optional<qint64> turnDurationMs;
  QString providerLabel;
  json::Json modelId;
  json::Json startedAt;
  json::Json auditId;
};

enum class AuditReportSectionKind {
  Header,
  SectionTitle,
  StatisticsGrid,
  TokenChart,
  SpanTimeline,
  CaptureNotice,
  QualitySection,
  ContentSection,
};

struct AuditReportSection {
  AuditReportSectionKind kind = AuditReportSectionKind::Header;
  AuditReportHeaderData header;    // Header
  QString title;                   // SectionTitle, translated
  QList<AuditStatItem> statistics; // StatisticsGrid
  json::Json quality;              // QualitySection: an object
  QList<json::Json> contentRefs;   // ContentSection
};

// The sections in the page's order; a missing manifest reads as an empty object. The content
// section is there only when the manifest lists content references.
QList<AuditReportSection> auditReportSections(const json::Json& manifest,
                                              const QList<json::Json>& spans);
// The seven statistics of the grid, in order.
QList<AuditStatItem> auditStatItems(const json::Json& manifest);
// cacheRead / input total as "12.5%"; none without both or with a total below 1.
std::optional<QString> auditCacheHitRate(const json::Json& manifest);
// The `duration_ms` of the first "turn" span loaded so far.
std::optional<qint64> turnDurationMs(const QList<json::Json>& spans);
QString auditProviderLabel(const json::Json& manifest);

// ---- The target selector
struct AuditTargetCard {
  QString title;    // "Agent " + agent id
  QString subtitle; // state and revision, translated
  QString agentId;  // what a tap chooses (may be empty)
};
struct AuditTargetSelector {
  QString hint;
  QList<AuditTargetCard> cards;
};
AuditTargetSelector auditTargetSelector(const QList<json::Json>& targets);
QString auditTargetStateLabel(const json::Json& state);

// ---- Provider name rules
std::optional<QString> normalizeAgentClientKey(const json::Json& value);
bool isApiProviderKey(const json::Json& value);
std::optional<QString> firstCatalogLabel(const QList<json::Json>& values);
std::optional<QString> modelFamilyLabel(const json::Json& value);

// ---- The agent client catalog
using AgentClientCatalogEntry = connector::AgentClientType;
const QList<AgentClientCatalogEntry>& agentClientCatalog();
const QHash<QString, AgentClientCatalogEntry>& agentClientCatalogById();
std::optional<AgentClientCatalogEntry> lookupAgentClient(const QString& text);

} // namespace yorb::agentrun
