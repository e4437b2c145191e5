// The payload reader of every card kind, and the kind table that ties wire names to readers.
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "records/cards/CardJsonReaders.h"
#include "records/cards/ChatMessageCard.h"

#include <array>
#include <cstddef>
#include <utility>

namespace yorb::cards {

namespace {

using Card = std::optional<ChatMessageCard>;

// One payload: every read goes through here so that a reader never throws on a value of an
// unexpected type.
class Payload {
public:
  // Keeps only a reference, so the JSON object must outlive the Payload; the readers use it within
  // a single call.
  explicit Payload(const CardJson& object) : object_(object) {}
  const CardJson* value(const char* key) const { return cardJsonField(object_, key); }
  bool has(const char* key) const { return value(key) != nullptr; }
  QString text(const char* key) const { return cardJsonText(value(key)); }
  std::optional<qint64> optionalInt(const char* key) const { return parseOptionalInt(value(key)); }

private:
  const CardJson& object_;
};

// A payload field read as text into a member of card C; a required one must not be empty.
template <class C> struct TextField {
  const char* key;
  // A pointer to member lets one loop fill the cards of every kind from a constant table.
  QString C::*member;
  // Table rows that leave this out are optional fields.
  bool required = false;
};

// A card of kind C with `fields` read; none when a required one is empty.
template <class C, std::size_t N>
std::optional<C> readTexts(const Payload& p, const TextField<C> (&fields)[N]) {
  // Stops at the first required field whose text is empty; the half-filled card is dropped with
  // it.
  C c;
  for (const TextField<C>& f : fields) {
    c.*f.member = p.text(f.key);
    if (f.required && (c.*f.member).isEmpty()) return std::nullopt;
  }
  return c;
}

// A card that only reads texts and holds when `valid` says so.
template <class C, std::size_t N>
Card readTextCard(const Payload& p, const TextField<C> (&fields)[N],
                  bool (*valid)(const C&) = nullptr) {
  // `valid` runs only after all required fields have been found, so it may rely on them. It suits
  // rules that span fields or limit a field to certain words.
  std::optional<C> c = readTexts(p, fields);
  if (!c || (valid && !valid(*c))) return std::nullopt;
  // Moves the card into the ChatMessageCard that the converting constructor builds; a plain *c
  // would copy all its strings.
  return std::move(*c);
}

Card readUserProfile(const Payload& p) {
  using C = ChatUserProfileCard;
  static constexpr TextField<C> fields[] = {{"user_id", &C::userId, true},
                                            {"nickname", &C::nickname, true},
                                            {"avatar_url", &C::avatarUrl}};
  std::optional<C> c = readTexts(p, fields);
  if (!c) return std::nullopt;
  // An absent peer_type leaves the card's default. One that is present but unreadable is none,
  // which differs from both 1 and 2, so the comparison below refuses the card.
  if (p.has("peer_type")) {
    const auto peerType = p.optionalInt("peer_type");
    if (peerType != 1 && peerType != 2) return std::nullopt;
    c->peerType = static_cast<int>(*peerType);
  }
  return std::move(*c);
}

Card readConversation(const Payload& p) {
  using C = ChatConversationCard;
  static constexpr TextField<C> fields[] = {
      {"session_id", &C::sessionId, true}, {"session_type", &C::sessionType},
      {"title", &C::title, true},          {"peer_id", &C::peerId},
      {"peer_nickname", &C::peerNickname}, {"avatar_url", &C::avatarUrl}};
  // session_type is not marked required in the table, but an empty one fails here too. The match
  // is exact: "Group" gives no card.
  return readTextCard<C>(p, fields, [](const C& c) {
    return c.sessionType == u"group" || c.sessionType == u"private";
  });
}

// Keeps the order of the payload and drops unknown words and repeats:
// ["deny","maybe","deny","allow-rule:3"] gives deny and allow-rule:3. Anything but an array gives
// an empty list, which makes readExecApproval refuse the card.
QStringList readAllowedDecisions(const CardJson* value) {
  QStringList out;
  if (!value || !value->is_array()) return out;
  for (const auto& element : *value) {
    const QString word = cardJsonText(element);
    if (isValidExecDecision(word) && !out.contains(word)) out.append(word);
  }
  return out;
}

// Maps a decision word to its command. Keys are trimmed, so two keys can end up as the same word;
// the later one then replaces the earlier. A link with plain query parameters carries only text
// here, so its map stays empty; an object has to come in a JSON payload.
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
  using C = ChatExecApprovalCard;
  static constexpr TextField<C> fields[] = {{"approval_id", &C::approvalId, true},
                                            {"approval_slug", &C::approvalSlug, true},
                                            {"approval_command_id", &C::approvalCommandId},
                                            {"command", &C::command, true},
                                            {"host", &C::host, true},
                                            {"node_id", &C::nodeId},
                                            {"cwd", &C::cwd},
                                            {"warning_text", &C::warningText}};
  std::optional<C> c = readTexts(p, fields);
  if (!c) return std::nullopt;
  c->expiresInSeconds = p.optionalInt("expires_in_seconds");
  c->expiresAtMs = p.optionalInt("expires_at_ms");
  c->allowedDecisions = readAllowedDecisions(p.value("allowed_decisions"));
  c->decisionCommands = readDecisionCommands(p.value("decision_commands"));
  // An approval without a single valid decision is no card. The commands, in contrast, are
  // optional and are not compared with the allowed decisions.
  if (c->allowedDecisions.isEmpty()) return std::nullopt;
  return std::move(*c);
}

Card readExecStatus(const Payload& p) {
  using C = ChatExecStatusCard;
  static constexpr TextField<C> fields[] = {{"status", &C::status},
                                            {"summary", &C::summary, true},
                                            {"detail_text", &C::detailText},
                                            {"approval_id", &C::approvalId},
                                            {"approval_command_id", &C::approvalCommandId},
                                            {"host", &C::host},
                                            {"node_id", &C::nodeId},
                                            {"session_id", &C::sessionId},
                                            {"reason", &C::reason},
                                            {"decision", &C::decision},
                                            {"resolved_by_id", &C::resolvedById},
                                            {"command", &C::command},
                                            {"exit_label", &C::exitLabel},
                                            {"channel_label", &C::channelLabel},
                                            {"warning_text", &C::warningText}};
  // The status must be one of execStatusWords; an empty one fails as well, though the table does
  // not mark it required.
  return readTextCard<C>(p, fields, [](const C& c) { return isKnownExecStatus(c.status); });
}

// Shared by the single tool card and by each child of a group, so both follow the same rules. It
// returns the plain card type because the group stores its children unwrapped.
std::optional<ChatToolExecutionCard> readToolExecutionItem(const Payload& p) {
  using C = ChatToolExecutionCard;
  static constexpr TextField<C> fields[] = {{"summary_text", &C::summaryText, true},
                                            {"detail_text", &C::detailText}};
  return readTexts(p, fields);
}

Card readToolExecution(const Payload& p) {
  if (auto c = readToolExecutionItem(p)) return *c;
  return std::nullopt;
}

// Children that are no objects or lack a summary are skipped rather than failing the group; the
// group fails only when none is left. The array can't come from plain query parameters, which are
// all text for this kind, so a link needs a JSON payload.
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
  using C = ChatEggInstallStatusCard;
  static constexpr TextField<C> fields[] = {
      {"install_id", &C::installId, true}, {"status", &C::status},
      {"summary", &C::summary, true},      {"step", &C::step},
      {"detail_text", &C::detailText},     {"target_agent_id", &C::targetAgentId},
      {"error_code", &C::errorCode},       {"error_msg", &C::errorMsg}};
  return readTextCard<C>(p, fields, [](const C& c) { return isKnownEggInstallStatus(c.status); });
}

Card readAgentStatus(const Payload& p) {
  using C = ChatAgentStatusCard;
  static constexpr TextField<C> fields[] = {
      {"category", &C::category, true},  {"status", &C::status, true},
      {"summary", &C::summary, true},    {"detail_text", &C::detailText},
      {"reference_id", &C::referenceId}, {"card_instance_id", &C::cardInstanceId}};
  return readTextCard(p, fields);
}

// Keeps order and repeats, and drops only empty texts, unlike readAllowedDecisions.
QStringList readOptions(const CardJson* value) {
  QStringList out;
  if (!value || !value->is_array()) return out;
  for (const auto& element : *value) {
    const QString option = cardJsonText(element);
    if (!option.isEmpty()) out.append(option);
  }
  return out;
}

// `acceptedSoFar` counts the questions kept before this one, not the position in the array.
std::optional<ChatAgentQuestion> readQuestion(const Payload& p, qsizetype acceptedSoFar) {
  using Q = ChatAgentQuestion;
  static constexpr TextField<Q> fields[] = {
      {"header", &Q::header, true}, {"prompt", &Q::prompt, true}, {"field_key", &Q::fieldKey}};
  std::optional<Q> q = readTexts(p, fields);
  if (!q) return std::nullopt;
  // A missing index is numbered from 1 over the accepted questions: of three without an index, the
  // second of them invalid, the first and third get 1 and 2.
  q->index = p.optionalInt("index").value_or(acceptedSoFar + 1);
  q->options = readOptions(p.value("options"));
  const CardJson* multi = p.value("multi_select");
  // Only a JSON true turns this on; the text "true" or the number 1 leaves it off. The type check
  // has to come first, because get<bool>() throws on another type.
  q->multiSelect = multi && multi->is_boolean() && multi->get<bool>();
  return q;
}

Card readAgentQuestion(const Payload& p) {
  using C = ChatAgentQuestionCard;
  static constexpr TextField<C> fields[] = {{"request_id", &C::requestId, true},
                                            {"message", &C::message},
                                            {"url", &C::url},
                                            {"open_url_label", &C::openUrlLabel},
                                            {"footer_text", &C::footerText},
                                            {"submitted_answer", &C::submittedAnswer},
                                            {"submitted_accept_text", &C::submittedAcceptText},
                                            {"submitted_cancel_text", &C::submittedCancelText}};
  std::optional<C> c = readTexts(p, fields);
  const CardJson* questions = p.value("questions");
  // The array is required even in URL mode, where its elements are not read and it may be empty.
  if (!c || !questions || !questions->is_array()) return std::nullopt;
  const CardJson* mode = p.value("mode");
  // An absent or null mode keeps the card's default; lower-casing makes the letter case of the
  // payload irrelevant.
  if (mode && !mode->is_null()) c->mode = cardJsonText(mode).toLower();
  c->expiresAt = p.optionalInt("expires_at").value_or(0);
  // Has to follow the reading of the mode. A URL card needs its url and returns here without
  // questions; any other card needs at least one valid question.
  if (c->isUrlMode()) {
    if (c->url.isEmpty()) return std::nullopt;
    return std::move(*c);
  }
  for (const auto& element : *questions) {
    if (!element.is_object()) continue;
    if (auto q = readQuestion(Payload(element), c->questions.size())) c->questions.append(*q);
  }
  if (c->questions.isEmpty()) return std::nullopt;
  return std::move(*c);
}

Card readAgentPairing(const Payload& p) {
  using C = ChatAgentPairingCard;
  static constexpr TextField<C> fields[] = {{"pairing_code", &C::pairingCode, true},
                                            {"instruction_text", &C::instructionText},
                                            {"command_hint", &C::commandHint}};
  std::optional<C> c = readTexts(p, fields);
  if (!c) return std::nullopt;
  // The only text with a fallback of its own, so a pairing card does not leave here with an empty
  // hint.
  if (c->commandHint.isEmpty()) c->commandHint = QStringLiteral("/yorb access pair <code>");
  return std::move(*c);
}

Card readAgentOpenSession(const Payload& p) {
  using C = ChatAgentOpenSessionCard;
  static constexpr TextField<C> fields[] = {{"card_instance_id", &C::cardInstanceId},
                                            {"summary_text", &C::summaryText},
                                            {"detail_text", &C::detailText},
                                            {"initial_cwd", &C::initialCwd},
                                            {"submitted_path", &C::submittedPath}};
  // No single field is required, but one of these four must have text; a card_instance_id alone is
  // not enough to make a card.
  return readTextCard<C>(p, fields, [](const C& c) {
    return !c.summaryText.isEmpty() || !c.detailText.isEmpty() || !c.initialCwd.isEmpty() ||
           !c.submittedPath.isEmpty();
  });
}

Card readCallOwner(const Payload& p) {
  using C = ChatCallOwnerCard;
  static constexpr TextField<C> fields[] = {{"agent_name", &C::agentName},
                                            {"session_id", &C::sessionId}};
  // Dereferenced without a check because no field in the table is required, so readTexts can't
  // return none. Marking one required would call for a check here.
  C c = *readTexts(p, fields);
  // Unlike the integer rule, a fractional number is not truncated: its text is no integer.
  const CardJson* ts = p.value("ts");
  // `ts` may be null when the key is absent, hence the test before is_number_integer(). An integer
  // is read directly, any other value through its text, and whatever can't be read becomes 0.
  if (ts && ts->is_number_integer())
    c.ts = parseOptionalInt(ts).value_or(0);
  else
    c.ts = parseDecimalInt(cardJsonText(ts)).value_or(0);
  return c;
}

Card readThinking(const Payload& p) {
  using C = ChatThinkingCard;
  static constexpr TextField<C> fields[] = {{"content", &C::content, true}};
  return readTextCard(p, fields);
}

Card readProgress(const Payload& p) {
  using C = ChatProgressCard;
  static constexpr TextField<C> fields[] = {{"label", &C::label, true}};
  std::optional<C> c = readTexts(p, fields);
  if (!c) return std::nullopt;
  // The label alone makes a card; a percent that can't be read gives none instead of refusing the
  // card.
  if (p.has("percent")) c->percent = p.optionalInt("percent");
  return std::move(*c);
}

// One row per kind. The wire name is a view, so it has to point at a literal or other storage that
// lives as long as the table.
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

// wireName() and fromJson() index the table by the enum's value, so row i must hold the type with
// value i. Swapping two rows stops the build. So does leaving one out: the last entry is then
// zeroed, and its type 0 does not match its index.
constexpr bool kindTableInOrder() {
  for (size_t i = 0; i < cardKinds.size(); ++i)
    if (static_cast<size_t>(cardKinds[i].type) != i) return false;
  return true;
}
static_assert(kindTableInOrder());
// type() casts the variant's index to the enum, so both need the same number of entries. This
// compares only the counts; the order of the alternatives has to be kept by hand when a kind is
// added.
static_assert(std::variant_size_v<ChatMessageCard::Data> == chatMessageCardTypeCount);

// The size must match the number of words: a spare slot would hold an empty view, which equals an
// empty status and would let it through.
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

// The index is not checked, so `type` must be a real enumerator; fromJson() does its own range
// check.
QString wireName(ChatMessageCardType type) {
  return cardKinds[static_cast<size_t>(type)].wireName.toString();
}

// The comparison is exact, so "Thinking" finds nothing even though the link's prefix may be in any
// letter case.
std::optional<ChatMessageCardType> chatMessageCardTypeFromWireName(QStringView name) {
  for (const CardKind& kind : cardKinds)
    if (kind.wireName == name) return kind.type;
  return std::nullopt;
}

bool isValidExecDecision(QStringView word) {
  if (word == u"allow" || word == u"allow-once" || word == u"allow-always" || word == u"deny")
    return true;
  // Compiled once, on first use. The cheap prefix test below runs first, so most words never reach
  // the pattern: "allow-rule:12" passes, while "allow-rule:" lacks the digits and fails.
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
  // The object check comes before any reader runs, since the readers look fields up by key.
  // Readers that go into nested elements repeat it for each element.
  if (!payload.is_object()) return std::nullopt;
  const auto index = static_cast<size_t>(type);
  // Guards the table access against an enum value cast from an out-of-range number.
  if (index >= cardKinds.size()) return std::nullopt;
  return cardKinds[index].read(Payload(payload));
}

} // namespace yorb::cards
