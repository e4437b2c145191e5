/*
 * Turns the loosely typed JSON of an audit manifest and its spans into the values and sections
 * that the report shows. The readers at the top absorb missing or wrongly typed values, so later
 * code can walk nested members without testing each step. auditReportSections draws on the
 * statistics, the turn duration and the provider label, and fixes the order of the sections.
 * Provider names are first normalized to a key and looked up in the client catalog; the model name
 * is consulted only for a generic API provider. The target selector reads its own list of targets
 * and is independent of the report.
 */
#include "agentrun/AuditReportData.h"

#include "core/i18n/Translations.h"

#include <cmath>
#include <limits>

namespace yorb::agentrun {

namespace {

using json::Json;

// The result is a reference that may point into `map`, so the map has to outlive it: callers keep
// it in a local or finish with the reference within the same expression.
const Json& member(const Json& map, const char* key) {
  return json::field(map, key);
}

// The rules of a provider name, in order: the first that the lower-cased text contains wins.
struct FamilyRule {
  // A rule with one needle leaves the second null, which modelFamilyLabel has to test before it
  // searches.
  const char* needles[2];
  const char* label;
};
// The order decides mixed names: "deepseek-qwen" contains needles of two rules and becomes Qwen,
// because that rule stands before DeepSeek.
constexpr FamilyRule kFamilyRules[] = {
    {{"kimi", "moonshot"}, "Kimi"},      {{"gemini", nullptr}, "Gemini"},
    {{"qwen", "qwq"}, "Qwen"},           {{"claude", nullptr}, "Claude"},
    {{"deepseek", nullptr}, "DeepSeek"}, {{"copilot", nullptr}, "GitHub Copilot"},
};

// Expects a key from normalizeAgentClientKey, which has already turned a spelling like "Agent_API"
// into "agentapi".
bool isApiKeyText(const QString& normalized) {
  return normalized == u"acp" || normalized == u"agentapi" || normalized == u"api";
}

AuditReportSection sectionOf(AuditReportSectionKind kind) {
  AuditReportSection section;
  section.kind = kind;
  return section;
}

} // namespace

std::optional<QString> nonEmptyAuditText(const Json& value) {
  if (value.is_null() || value.is_discarded()) return std::nullopt;
  const QString text = json::textForm(value).trimmed();
  // Only the lower-case word "null" counts as nothing; a text such as "NULL" is kept.
  if (text.isEmpty() || text == u"null") return std::nullopt;
  return text;
}

std::optional<qint64> auditInt(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const quint64 n = value.get<quint64>();
    if (n > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(n);
  }
  if (value.is_number_float()) {
    const double n = value.get<double>();
    // A value beyond 64 bits is no count the service could mean.
    if (!std::isfinite(n) || std::fabs(n) >= 9.2e18) return std::nullopt;
    // Truncation goes towards zero, so 12.9 gives 12 and -12.9 gives -12. The bound above lies
    // just under 2^63, about 9.22e18, which keeps the cast defined; NaN and infinities have been
    // refused by then.
    return qint64(std::trunc(n));
  }
  if (value.is_null()) return std::nullopt;
  return json::parseDecimalInt(json::textForm(value));
}

Json auditMap(const Json& value) {
  return value.is_object() ? value : Json::object();
}

QList<Json> auditMapList(const Json& value) {
  QList<Json> out;
  if (!value.is_array()) return out;
  for (const Json& item : value)
    if (item.is_object()) out << item;
  return out;
}

QString formatAuditValue(const Json& value) {
  static const QString dash = QStringLiteral("—");
  if (value.is_null() || value.is_discarded()) return dash;
  const QString text = json::textForm(value);
  if (text.isEmpty()) return dash;
  // A string is returned as it is, so the text "1234" stays ungrouped while the number 1234
  // becomes "1,234".
  if (!value.is_number()) return text;
  // Only the integer part is grouped: a fraction's digits are read from the point onwards.
  qsizetype start = 0;
  // Whatever precedes the first digit, such as a minus sign, is copied unchanged and takes no part
  // in the grouping.
  while (start < text.size() && !text.at(start).isDigit())
    ++start;
  qsizetype end = start;
  while (end < text.size() && text.at(end).isDigit())
    ++end;
  QString out = text.left(start);
  for (qsizetype i = start; i < end; ++i) {
    const qsizetype following = end - i;
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // 1234567 has 6 left at the 2 and 3 left at the 5, giving "1,234,567". The test on `start`
    // prevents a leading comma in "123".
    if (i > start && following % 3 == 0) out += QLatin1Char(',');
    out += text.at(i);
  }
  out += text.mid(end);
  return out;
}

std::optional<QString> auditReplyError(const Json& payload) {
  // The code alone decides whether the reply failed; a message without a code is no error. A code
  // without a message gets the translated general text after the colon.
  const std::optional<QString> code = nonEmptyAuditText(member(payload, "error_code"));
  if (!code) return std::nullopt;
  const std::optional<QString> message = nonEmptyAuditText(member(payload, "error_message"));
  return *code + QStringLiteral(": ") +
         message.value_or(i18n::tr(u"chat_audit_detail_request_failed"));
}

// ---- The report

std::optional<QString> auditCacheHitRate(const Json& manifest) {
  // Despite its name this holds the whole `total_usage` object; its `input` member is taken in the
  // next step.
  const Json input =
      auditMap(member(auditMap(member(auditMap(manifest), "statistics")), "total_usage"));
  const Json& inputMap = member(input, "input");
  const std::optional<qint64> read = auditInt(member(auditMap(inputMap), "cacheRead"));
  const std::optional<qint64> total = auditInt(member(auditMap(inputMap), "total"));
  // Requiring a total of at least 1 also keeps the division below from dividing by zero. A read
  // count of 0 is a real value: 0 of 8 gives "0.0%", and 1 of 8 gives "12.5%".
  if (!read || !total || *total < 1) return std::nullopt;
  return QString::number(double(*read) / double(*total) * 100.0, 'f', 1) + QLatin1Char('%');
}

QList<AuditStatItem> auditStatItems(const Json& manifest) {
  const Json statistics = auditMap(member(auditMap(manifest), "statistics"));
  const Json usage = auditMap(member(statistics, "total_usage"));
  const Json input = auditMap(member(usage, "input"));
  const Json output = auditMap(member(usage, "output"));
  const std::optional<QString> hitRate = auditCacheHitRate(manifest);
  // The counts stay raw JSON here and are not formatted. The label keys also choose the icons in
  // auditStatIcon, so a key renamed here has to be renamed there or the row falls back to the
  // default icon.
  return {
      {YORB_TR_KEY("chat_audit_detail_stat_model_calls"), member(statistics, "llm_request_count")},
      {YORB_TR_KEY("chat_audit_detail_stat_tool_calls"), member(statistics, "tool_call_count")},
      {YORB_TR_KEY("chat_audit_detail_stat_input_token"), member(input, "total")},
      {YORB_TR_KEY("chat_audit_detail_stat_output_token"), member(output, "total")},
      {YORB_TR_KEY("chat_audit_detail_stat_cache_read"), member(input, "cacheRead")},
      {YORB_TR_KEY("chat_audit_detail_stat_cache_hit_rate"),
       hitRate ? Json(hitRate->toStdString()) : Json()},
      {YORB_TR_KEY("chat_audit_detail_stat_total_token"), member(usage, "total_processed")},
  };
}

// The first span of kind "turn" settles the answer: when its duration is unreadable the result is
// none, and later turn spans are not tried.
std::optional<qint64> turnDurationMs(const QList<Json>& spans) {
  for (const Json& span : spans)
    if (json::textForm(member(span, "kind")) == u"turn")
      return auditInt(member(span, "duration_ms"));
  return std::nullopt;
}

QList<AuditReportSection> auditReportSections(const Json& rawManifest, const QList<Json>& spans) {
  const Json manifest = auditMap(rawManifest);
  QList<AuditReportSection> out;
  AuditReportSection header = sectionOf(AuditReportSectionKind::Header);
  header.header = {turnDurationMs(spans), auditProviderLabel(manifest),
                   member(manifest, "model_id"), member(manifest, "started_at"),
                   member(manifest, "audit_id")};
  out << header;
  AuditReportSection statsTitle = sectionOf(AuditReportSectionKind::SectionTitle);
  statsTitle.title = i18n::tr(u"chat_audit_detail_statistics_section");
  out << statsTitle;
  AuditReportSection grid = sectionOf(AuditReportSectionKind::StatisticsGrid);
  grid.statistics = auditStatItems(manifest);
  out << grid;
  AuditReportSection timelineTitle = sectionOf(AuditReportSectionKind::SectionTitle);
  timelineTitle.title = i18n::tr(u"chat_audit_detail_timeline_section");
  out << timelineTitle;
  // These three sections carry only their kind; the position in the list is all that is decided
  // for them here.
  out << sectionOf(AuditReportSectionKind::TokenChart);
  out << sectionOf(AuditReportSectionKind::SpanTimeline);
  out << sectionOf(AuditReportSectionKind::CaptureNotice);
  AuditReportSection quality = sectionOf(AuditReportSectionKind::QualitySection);
  quality.quality = auditMap(member(manifest, "quality"));
  out << quality;
  // Items that are not objects are dropped before the test, so a list holding nothing else leaves
  // the content section out as well.
  const QList<Json> refs = auditMapList(member(manifest, "content_refs"));
  if (!refs.isEmpty()) {
    AuditReportSection content = sectionOf(AuditReportSectionKind::ContentSection);
    content.contentRefs = refs;
    out << content;
  }
  return out;
}

// ---- Provider name rules

std::optional<QString> normalizeAgentClientKey(const Json& value) {
  const std::optional<QString> text = nonEmptyAuditText(value);
  if (!text) return std::nullopt;
  QString t = text->toLower();
  // Keeps what follows the last slash: "vendor/Open-Code" ends as "opencode". Without a slash
  // lastIndexOf gives -1, and adding 1 keeps the whole text. A text that ends in a slash yields an
  // empty key, not none.
  t = t.mid(t.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
  QString squeezed;
  squeezed.reserve(t.size());
  for (const QChar c : t)
    if (c != u'-' && c != u'_' && !c.isSpace()) squeezed += c;
  // The aliases are compared after the separators are gone, so "GitHub Copilot", "github-copilot"
  // and "github_copilot" all become "copilot".
  if (squeezed == u"githubcopilot") return QStringLiteral("copilot");
  if (squeezed == u"opencodebase") return QStringLiteral("opencode");
  if (squeezed == u"antigravity") return QStringLiteral("agy");
  if (squeezed == u"moonshot") return QStringLiteral("kimi");
  return squeezed;
}

bool isApiProviderKey(const Json& value) {
  const std::optional<QString> key = normalizeAgentClientKey(value);
  return key && isApiKeyText(*key);
}

std::optional<AgentClientCatalogEntry> lookupAgentClient(const QString& text) {
  if (const AgentClientCatalogEntry* entry = connector::agentClientTypeById(text)) return *entry;
  return std::nullopt;
}

std::optional<QString> firstCatalogLabel(const QList<Json>& values) {
  for (const Json& value : values) {
    const std::optional<QString> key = normalizeAgentClientKey(value);
    // A generic API key is passed over so that a later value can still give a name: for "api"
    // followed by "kimi", the second is the one looked up.
    if (!key || isApiKeyText(*key)) continue;
    if (const auto entry = lookupAgentClient(*key)) return entry->label;
    // Tried only after the catalog, so a catalog entry with this id would supply its own label
    // instead.
    if (*key == u"deepseek") return QStringLiteral("DeepSeek");
  }
  return std::nullopt;
}

std::optional<QString> modelFamilyLabel(const Json& value) {
  const std::optional<QString> text = nonEmptyAuditText(value);
  if (!text) return std::nullopt;
  const QString t = text->toLower();
  for (const FamilyRule& rule : kFamilyRules)
    for (const char* needle : rule.needles)
      if (needle && t.contains(QLatin1String(needle))) return QString::fromLatin1(rule.label);
  return std::nullopt;
}

// A generic API provider is named by the first client key with a known label, then by the model
// family. Another provider is named by its own catalog label, and the client keys do not override
// it. What remains is the provider's own text, or a dash without one. So "api" with the model
// "claude-x" and no client key reads "Claude".
QString auditProviderLabel(const Json& rawManifest) {
  const Json manifest = auditMap(rawManifest);
  const Json& provider = member(manifest, "provider");
  const std::optional<QString> providerText = nonEmptyAuditText(provider);
  QList<Json> clientKeys;
  for (const char* key : {"agent_client_type", "agentClientType", "client_type", "clientType",
                          "provider_key", "providerKey", "adapter_id", "adapterId"})
    clientKeys << member(manifest, key);
  const std::optional<QString> clientLabel = firstCatalogLabel(clientKeys);
  const std::optional<QString> providerLabel =
      providerText ? firstCatalogLabel({Json(providerText->toStdString())}) : std::nullopt;
  const bool api = isApiProviderKey(provider);
  if (api && clientLabel) return *clientLabel;
  if (!api && providerLabel) return *providerLabel;
  if (api)
    if (const auto family = modelFamilyLabel(member(manifest, "model_id"))) return *family;
  // The text is wrapped as a JSON string, so a provider name made of digits is not grouped with
  // commas.
  return providerText ? formatAuditValue(Json(providerText->toStdString()))
                      : formatAuditValue(Json());
}

// ---- The target selector

QString auditTargetStateLabel(const Json& state) {
  const std::optional<QString> text = nonEmptyAuditText(state);
  if (!text) return i18n::tr(u"chat_audit_detail_unknown");
  const QString s = text->toLower();
  if (s == u"accepted") return i18n::tr(u"chat_audit_detail_target_state_accepted");
  if (s == u"recording") return i18n::tr(u"chat_audit_detail_target_state_recording");
  if (s == u"finalizing") return i18n::tr(u"chat_audit_detail_target_state_finalizing");
  if (s == u"ready") return i18n::tr(u"chat_audit_detail_target_state_ready");
  if (s == u"partial") return i18n::tr(u"chat_audit_detail_target_state_partial");
  if (s == u"failed" || s == u"cancelled")
    return i18n::tr(u"chat_audit_detail_target_state_failed");
  // An unknown state is shown in its own spelling, not in the lower-cased form used for comparing.
  return *text;
}

AuditTargetSelector auditTargetSelector(const QList<Json>& targets) {
  AuditTargetSelector out;
  out.hint = i18n::tr(u"chat_audit_detail_target_selector_hint");
  for (const Json& target : targets) {
    const std::optional<QString> agentId = nonEmptyAuditText(member(target, "agent_id"));
    AuditTargetCard card;
    // A target without an id still gets a card: its title reads "Agent -", while the id a tap
    // passes on stays empty.
    card.agentId = agentId.value_or(QString());
    card.title = QStringLiteral("Agent ") + agentId.value_or(QStringLiteral("-"));
    card.subtitle = i18n::tr(u"chat_audit_detail_target_state") + QStringLiteral(": ") +
                    auditTargetStateLabel(member(target, "state")) + QStringLiteral(" · ") +
                    i18n::tr(u"chat_audit_detail_target_revision") + QStringLiteral(": ") +
                    QString::number(auditInt(member(target, "revision")).value_or(0));
    out.cards << card;
  }
  return out;
}

// ---- The agent client catalog

const QList<AgentClientCatalogEntry>& agentClientCatalog() {
  return connector::agentClientTypes();
}

const QHash<QString, AgentClientCatalogEntry>& agentClientCatalogById() {
  // Built once, on the first call, from the catalog as it stands then. Should two entries share an
  // id, the later one replaces the earlier.
  static const QHash<QString, AgentClientCatalogEntry> byId = [] {
    QHash<QString, AgentClientCatalogEntry> out;
    for (const AgentClientCatalogEntry& entry : agentClientCatalog())
      out.insert(entry.id, entry);
    return out;
  }();
  return byId;
}

} // namespace yorb::agentrun
