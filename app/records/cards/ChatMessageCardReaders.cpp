// The payload reader of every card kind, and the kind table that ties wire names to readers.
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "records/cards/CardJsonReaders.h"
#include "records/cards/ChatMessageCard.h"

#include <array>

namespace yorb::cards {

namespace {

using Card = std::optional<ChatMessageCard>;

// One payload: every read goes through here so that a reader never throws on a value of an
// unexpected type.
class Payload {
public:
  explicit Payload(const CardJson& object) : object_(object) {}
  const CardJson* value(const char* key) const { return cardJsonField(object_, key); }
  bool has(const char* key) const { return value(key) != nullptr; }
  QString text(const char* key) const { return cardJsonText(value(key)); }
  std::optional<qint64> optionalInt(const char* key) const { return parseOptionalInt(value(key)); }

private:
  const CardJson& object_;
};

bool anyEmpty(std::initializer_list<const QString*> required) {
  for (const QString* s : required)
    if (s->isEmpty()) return true;
  return false;
}

Card readUserProfile(const Payload& p) {
  ChatUserProfileCard c;
  c.userId = p.text("user_id");
  c.nickname = p.text("nickname");
  c.avatarUrl = p.text("avatar_url");
  if (p.has("peer_type")) {
    const auto peerType = p.optionalInt("peer_type");
    if (peerType != 1 && peerType != 2) return std::nullopt;
    c.peerType = static_cast<int>(*peerType);
  }
  if (anyEmpty({&c.userId, &c.nickname})) return std::nullopt;
  return c;
}

Card readConversation(const Payload& p) {
  ChatConversationCard c;
  c.sessionId = p.text("session_id");
  c.sessionType = p.text("session_type");
  c.title = p.text("title");
  c.peerId = p.text("peer_id");
  c.peerNickname = p.text("peer_nickname");
  c.avatarUrl = p.text("avatar_url");
  if (anyEmpty({&c.sessionId, &c.title})) return std::nullopt;
  if (c.sessionType != u"group" && c.sessionType != u"private") return std::nullopt;
  return c;
}

QStringList readAllowedDecisions(const CardJson* value) {
  QStringList out;
  if (!value || !value->is_array()) return out;
  for (const auto& element : *value) {
    const QString word = cardJsonText(element);
    if (isValidExecDecision(word) && !out.contains(word)) out.append(word);
  }
  return out;
}

QMap<QString, QString> readDecisionCommands(const CardJson* value) {
  QMap<QString, QString> out;
  if (!value || !value->is_object()) return out;
  for (auto it = value->begin(); it != value->end(); ++it) {
    const QString word = text::trimmed(QString::fromStdString(it.key()));
    const QString command = cardJsonText(it.value());
    if (isValidExecDecision(word) && !command.isEmpty()) out.insert(word, command);
  }
  return out;
}

Card readExecApproval(const Payload& p) {
  ChatExecApprovalCard c;
  c.approvalId = p.text("approval_id");
  c.approvalSlug = p.text("approval_slug");
  c.approvalCommandId = p.text("approval_command_id");
  c.command = p.text("command");
  c.host = p.text("host");
  c.nodeId = p.text("node_id");
  c.cwd = p.text("cwd");
  c.warningText = p.text("warning_text");
  c.expiresInSeconds = p.optionalInt("expires_in_seconds");
  c.expiresAtMs = p.optionalInt("expires_at_ms");
  c.allowedDecisions = readAllowedDecisions(p.value("allowed_decisions"));
  c.decisionCommands = readDecisionCommands(p.value("decision_commands"));
  if (anyEmpty({&c.approvalId, &c.approvalSlug, &c.command, &c.host})) return std::nullopt;
  if (c.allowedDecisions.isEmpty()) return std::nullopt;
  return c;
}

Card readExecStatus(const Payload& p) {
  ChatExecStatusCard c;
  c.status = p.text("status");
  c.summary = p.text("summary");
  c.detailText = p.text("detail_text");
  c.approvalId = p.text("approval_id");
  c.approvalCommandId = p.text("approval_command_id");
  c.host = p.text("host");
  c.nodeId = p.text("node_id");
  c.sessionId = p.text("session_id");
  c.reason = p.text("reason");
  c.decision = p.text("decision");
  c.resolvedById = p.text("resolved_by_id");
  c.command = p.text("command");
  c.exitLabel = p.text("exit_label");
  c.channelLabel = p.text("channel_label");
  c.warningText = p.text("warning_text");
  if (!isKnownExecStatus(c.status) || c.summary.isEmpty()) return std::nullopt;
  return c;
}

std::optional<ChatToolExecutionCard> readToolExecutionItem(const Payload& p) {
  ChatToolExecutionCard c;
  c.summaryText = p.text("summary_text");
  c.detailText = p.text("detail_text");
  if (c.summaryText.isEmpty()) return std::nullopt;
  return c;
}

Card readToolExecution(const Payload& p) {
  if (auto c = readToolExecutionItem(p)) return *c;
  return std::nullopt;
}

Card readToolExecutionGroup(const Payload& p) {
  const CardJson* children = p.value("children");
  if (!children || !children->is_array()) return std::nullopt;
  ChatToolExecutionGroupCard c;
  for (const auto& element : *children) {
    if (!element.is_object()) continue;
    if (auto child = readToolExecutionItem(Payload(element))) c.children.append(*child);
  }
  if (c.children.isEmpty()) return std::nullopt;
  return c;
}

Card readEggInstallStatus(const Payload& p) {
  ChatEggInstallStatusCard c;
  c.installId = p.text("install_id");
  c.status = p.text("status");
  c.summary = p.text("summary");
  c.step = p.text("step");
  c.detailText = p.text("detail_text");
  c.targetAgentId = p.text("target_agent_id");
  c.errorCode = p.text("error_code");
  c.errorMsg = p.text("error_msg");
  if (anyEmpty({&c.installId, &c.summary}) || !isKnownEggInstallStatus(c.status))
    return std::nullopt;
  return c;
}

Card readAgentStatus(const Payload& p) {
  ChatAgentStatusCard c;
  c.category = p.text("category");
  c.status = p.text("status");
  c.summary = p.text("summary");
  c.detailText = p.text("detail_text");
  c.referenceId = p.text("reference_id");
  c.cardInstanceId = p.text("card_instance_id");
  if (anyEmpty({&c.category, &c.status, &c.summary})) return std::nullopt;
  return c;
}

QStringList readOptions(const CardJson* value) {
  QStringList out;
  if (!value || !value->is_array()) return out;
  for (const auto& element : *value) {
    const QString option = cardJsonText(element);
    if (!option.isEmpty()) out.append(option);
  }
  return out;
}

std::optional<ChatAgentQuestion> readQuestion(const Payload& p, qsizetype acceptedSoFar) {
  ChatAgentQuestion q;
  q.index = p.optionalInt("index").value_or(acceptedSoFar + 1);
  q.header = p.text("header");
  q.prompt = p.text("prompt");
  q.fieldKey = p.text("field_key");
  q.options = readOptions(p.value("options"));
  const CardJson* multi = p.value("multi_select");
  q.multiSelect = multi && multi->is_boolean() && multi->get<bool>();
  if (anyEmpty({&q.header, &q.prompt})) return std::nullopt;
  return q;
}

Card readAgentQuestion(const Payload& p) {
  ChatAgentQuestionCard c;
  c.requestId = p.text("request_id");
  const CardJson* mode = p.value("mode");
  if (mode && !mode->is_null()) c.mode = cardJsonText(mode).toLower();
  c.message = p.text("message");
  c.url = p.text("url");
  c.openUrlLabel = p.text("open_url_label");
  c.footerText = p.text("footer_text");
  c.submittedAnswer = p.text("submitted_answer");
  c.submittedAcceptText = p.text("submitted_accept_text");
  c.submittedCancelText = p.text("submitted_cancel_text");
  c.expiresAt = p.optionalInt("expires_at").value_or(0);
  const CardJson* questions = p.value("questions");
  if (c.requestId.isEmpty() || !questions || !questions->is_array()) return std::nullopt;
  if (c.isUrlMode()) {
    if (c.url.isEmpty()) return std::nullopt;
    return c;
  }
  for (const auto& element : *questions) {
    if (!element.is_object()) continue;
    if (auto q = readQuestion(Payload(element), c.questions.size())) c.questions.append(*q);
  }
  if (c.questions.isEmpty()) return std::nullopt;
  return c;
}

Card readAgentPairing(const Payload& p) {
  ChatAgentPairingCard c;
  c.pairingCode = p.text("pairing_code");
  c.instructionText = p.text("instruction_text");
  c.commandHint = p.text("command_hint");
  if (c.pairingCode.isEmpty()) return std::nullopt;
  if (c.commandHint.isEmpty()) c.commandHint = QStringLiteral("/yorb access pair <code>");
  return c;
}

Card readAgentOpenSession(const Payload& p) {
  ChatAgentOpenSessionCard c;
  c.cardInstanceId = p.text("card_instance_id");
  c.summaryText = p.text("summary_text");
  c.detailText = p.text("detail_text");
  c.initialCwd = p.text("initial_cwd");
  c.submittedPath = p.text("submitted_path");
  if (c.summaryText.isEmpty() && c.detailText.isEmpty() && c.initialCwd.isEmpty() &&
      c.submittedPath.isEmpty())
    return std::nullopt;
  return c;
}

Card readCallOwner(const Payload& p) {
  ChatCallOwnerCard c;
  c.agentName = p.text("agent_name");
  c.sessionId = p.text("session_id");
  // Unlike the integer rule, a fractional number is not truncated: its text is no integer.
  const CardJson* ts = p.value("ts");
  if (ts && ts->is_number_integer())
    c.ts = parseOptionalInt(ts).value_or(0);
  else
    c.ts = parseDecimalInt(cardJsonText(ts)).value_or(0);
  return c;
}

Card readThinking(const Payload& p) {
  ChatThinkingCard c;
  c.content = p.text("content");
  if (c.content.isEmpty()) return std::nullopt;
  return c;
}

Card readProgress(const Payload& p) {
  ChatProgressCard c;
  c.label = p.text("label");
  if (p.has("percent")) c.percent = p.optionalInt("percent");
  if (c.label.isEmpty()) return std::nullopt;
  return c;
}

struct CardKind {
  ChatMessageCardType type;
  QStringView wireName;
  Card (*read)(const Payload&);
};

// In the order of ChatMessageCardType.
constexpr std::array<CardKind, chatMessageCardTypeCount> cardKinds{{
    {ChatMessageCardType::userProfile, u"user_profile", readUserProfile},
    {ChatMessageCardType::conversation, u"conversation", readConversation},
    {ChatMessageCardType::execApproval, u"exec_approval", readExecApproval},
    {ChatMessageCardType::execStatus, u"exec_status", readExecStatus},
    {ChatMessageCardType::toolExecution, u"tool_execution", readToolExecution},
    {ChatMessageCardType::toolExecutionGroup, u"tool_execution_group", readToolExecutionGroup},
    {ChatMessageCardType::eggInstallStatus, u"egg_install_status", readEggInstallStatus},
    {ChatMessageCardType::agentStatus, u"agent_status", readAgentStatus},
    {ChatMessageCardType::agentQuestion, u"agent_question", readAgentQuestion},
    {ChatMessageCardType::agentPairing, u"agent_pairing", readAgentPairing},
    {ChatMessageCardType::agentOpenSession, u"agent_open_session", readAgentOpenSession},
    {ChatMessageCardType::callOwner, u"call_owner", readCallOwner},
    {ChatMessageCardType::thinking, u"thinking", readThinking},
    {ChatMessageCardType::progress, u"progress", readProgress},
}};

constexpr bool kindTableInOrder() {
  for (size_t i = 0; i < cardKinds.size(); ++i)
    if (static_cast<size_t>(cardKinds[i].type) != i) return false;
  return true;
}
static_assert(kindTableInOrder());
static_assert(std::variant_size_v<ChatMessageCard::Data> == chatMessageCardTypeCount);

constexpr std::array<QStringView, 10> execStatusWords{u"approval-expired",
                                                      u"approval-forwarded",
                                                      u"approval-unavailable",
                                                      u"resolved-allow-once",
                                                      u"resolved-allow-always",
                                                      u"resolved-allow-rule",
                                                      u"resolved-deny",
                                                      u"running",
                                                      u"finished",
                                                      u"denied"};

} // namespace

QString wireName(ChatMessageCardType type) {
  return cardKinds[static_cast<size_t>(type)].wireName.toString();
}

std::optional<ChatMessageCardType> chatMessageCardTypeFromWireName(QStringView name) {
  for (const CardKind& kind : cardKinds)
    if (kind.wireName == name) return kind.type;
  return std::nullopt;
}

bool isValidExecDecision(QStringView word) {
  if (word == u"allow" || word == u"allow-once" || word == u"allow-always" || word == u"deny")
    return true;
  static const text::EcmaRegex allowRule(u"^allow-rule:\\d+$");
  return word.startsWith(u"allow-rule:") && allowRule.test(word);
}

bool isKnownExecStatus(QStringView word) {
  for (QStringView w : execStatusWords)
    if (w == word) return true;
  return false;
}

bool isKnownEggInstallStatus(QStringView word) {
  return word == u"running" || word == u"success" || word == u"failed";
}

std::optional<ChatMessageCard> ChatMessageCard::fromJson(ChatMessageCardType type,
                                                         const CardJson& payload) {
  if (!payload.is_object()) return std::nullopt;
  const auto index = static_cast<size_t>(type);
  if (index >= cardKinds.size()) return std::nullopt;
  return cardKinds[index].read(Payload(payload));
}

} // namespace yorb::cards
