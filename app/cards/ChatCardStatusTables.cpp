/*
 * Turns the words and numbers of a card into what its view draws: accent role, icon, translated
 * label, chip texts and short previews. The functions keep no state between calls, and the tables
 * are constant. Status, category, step and decision words are compared exactly, without trimming
 * or case folding, so a near match takes the fallback. Two of the label functions build their
 * translation key from the word itself, which ties the word lists to the key names.
 */
#include "cards/ChatCardStatusTables.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QRegularExpression>

#include <algorithm>

namespace yorb::cards {

namespace {

using Role = ChatCardAccentRole;

// Lets the plain char keys of the exec status rows reach i18n::tr; they are read as Latin-1.
QString tr(const char* key) {
  return i18n::tr(QString::fromLatin1(key));
}

} // namespace

// The label stays empty in every case, so an unknown status shows only as the standard role with
// the neutral icon; its word is not passed on, unlike in eggInstallStatusLook().
ChatCardStatusLook agentStatusLook(const QString& status) {
  if (status == u"success") return {Role::success, cardicons::kSuccess, {}};
  if (status == u"warning") return {Role::warning, cardicons::kWarning, {}};
  if (status == u"error") return {Role::error, cardicons::kError, {}};
  return {Role::standard, cardicons::kNeutral, {}};
}

QString agentStatusCategoryLabel(const QString& category) {
  static const char* const kCategories[] = {"approval", "question", "access", "session"};
  // Only a listed word is appended to the key prefix; another category comes back as plain text
  // instead of being looked up under a key made from it. A word added here needs a translation key
  // with the same ending.
  for (const char* c : kCategories)
    if (category == QLatin1String(c))
      return i18n::tr(QStringLiteral("chat_message_card_agent_status_category_") + category);
  return category;
}

QString agentStatusReferenceLine(const ChatAgentStatusCard& card) {
  // With category "approval" and reference "r7" the result is the translated label followed by ":
  // r7".
  if (card.category == u"session" || card.referenceId.isEmpty()) return {};
  return i18n::tr(u"chat_message_card_agent_status_reference") + QStringLiteral(": ") +
         card.referenceId;
}

// The icon is the same for every status, so role and label tell them apart. An unknown "queued"
// becomes its own label with the standard role.
ChatCardStatusLook eggInstallStatusLook(const QString& status) {
  if (status == u"running")
    return {Role::warning, cardicons::kNeutral,
            i18n::tr(u"chat_message_card_egg_install_status_running")};
  if (status == u"success")
    return {Role::success, cardicons::kNeutral,
            i18n::tr(u"chat_message_card_egg_install_status_success")};
  if (status == u"failed")
    return {Role::error, cardicons::kNeutral,
            i18n::tr(u"chat_message_card_egg_install_status_failed")};
  return {Role::standard, cardicons::kNeutral, status};
}

QString eggInstallStepLabel(const QString& step) {
  // These words are also key endings: "downloaded" is looked up as
  // chat_message_card_egg_install_status_step_downloaded. Changing the spelling here changes the
  // key as well.
  static const char* const kSteps[] = {"agent_created",  "downloaded",     "installed",
                                       "completed",      "user_cancelled", "target_not_found",
                                       "download_failed"};
  for (const char* s : kSteps)
    if (step == QLatin1String(s))
      return i18n::tr(QStringLiteral("chat_message_card_egg_install_status_step_") + step);
  return step;
}

ChatCardStatusLook execStatusLook(const QString& status) {
  struct Row {
    const char* status;
    Role role;
    char32_t icon;
    const char* key;
  };
  // Each row spells out its key because it cannot be built from the status: "resolved-allow-once"
  // has dashes where the key has underscores, and "approval-expired" maps to a key ending in just
  // "expired".
  static const Row kRows[] = {
      {"approval-expired", Role::error, cardicons::kExpired,
       "chat_message_card_exec_status_expired"},
      {"approval-forwarded", Role::forwarded, cardicons::kForwarded,
       "chat_message_card_exec_status_forwarded"},
      {"approval-unavailable", Role::warning, cardicons::kUnavailable,
       "chat_message_card_exec_status_unavailable"},
      {"resolved-allow-once", Role::success, cardicons::kNeutral,
       "chat_message_card_exec_status_resolved_allow_once"},
      {"resolved-allow-always", Role::success, cardicons::kNeutral,
       "chat_message_card_exec_status_resolved_allow_always"},
      {"resolved-allow-rule", Role::success, cardicons::kNeutral,
       "chat_message_card_exec_status_resolved_allow_rule"},
      {"resolved-deny", Role::error, cardicons::kNeutral,
       "chat_message_card_exec_status_resolved_deny"},
      {"running", Role::running, cardicons::kRunning, "chat_message_card_exec_status_running"},
      {"finished", Role::success, cardicons::kSuccess, "chat_message_card_exec_status_finished"},
      {"denied", Role::error, cardicons::kDenied, "chat_message_card_exec_status_denied"},
  };
  for (const Row& row : kRows)
    if (status == QLatin1String(row.status)) return {row.role, row.icon, tr(row.key)};
  return {Role::standard, cardicons::kNeutral, status};
}

// All decisions but the plain "allow" borrow the label of the matching resolved status, so a
// decision chip and a resolved card read the same. Changing one of those translations changes both
// places.
QString execDecisionLabel(const QString& decision) {
  if (decision == u"allow") return i18n::tr(u"chat_message_card_exec_approval_allow");
  if (decision == u"allow-once")
    return i18n::tr(u"chat_message_card_exec_status_resolved_allow_once");
  if (decision == u"allow-always")
    return i18n::tr(u"chat_message_card_exec_status_resolved_allow_always");
  if (decision == u"allow-rule")
    return i18n::tr(u"chat_message_card_exec_status_resolved_allow_rule");
  if (decision == u"deny") return i18n::tr(u"chat_message_card_exec_status_resolved_deny");
  return decision;
}

QStringList execStatusChips(const ChatExecStatusCard& card) {
  QStringList chips;
  // Skips an empty value, so the order of the calls below is the order of the chips, without gaps
  // for absent fields.
  const auto add = [&chips](QStringView key, QStringView separator, const QString& value) {
    if (!value.isEmpty()) chips << i18n::tr(key) + separator.toString() + value;
  };
  const QString colon = QStringLiteral(": ");
  add(u"chat_message_card_exec_status_approval_id", colon, card.approvalId);
  add(u"chat_message_card_exec_approval_host", colon, card.host);
  // An approval whose command ID equals its approval ID would show the same value twice, so the
  // second chip is left out.
  if (card.approvalCommandId != card.approvalId)
    add(u"chat_message_card_exec_status_command", u" ID: ", card.approvalCommandId);
  add(u"chat_message_card_exec_approval_node", colon, card.nodeId);
  add(u"chat_message_card_exec_status_session", colon, card.sessionId);
  add(u"chat_message_card_exec_status_exit", colon, card.exitLabel);
  add(u"chat_message_card_exec_status_reason", colon, card.reason);
  add(u"chat_message_card_exec_status_decision", colon,
      card.decision.isEmpty() ? QString() : execDecisionLabel(card.decision));
  add(u"chat_message_card_exec_status_resolved_by", colon, card.resolvedById);
  add(u"chat_message_card_exec_status_channel", colon, card.channelLabel);
  return chips;
}

bool execStatusDetailsMonospace(const ChatExecStatusCard& card) {
  return card.status == u"finished";
}

std::optional<int> progressPercent(const ChatProgressCard& card) {
  if (!card.percent) return std::nullopt;
  // The clamp runs in 64 bits before the cast to int, so a huge value cannot wrap: 5000000000
  // gives 100 and -3 gives 0.
  return int(std::clamp<qint64>(*card.percent, 0, 100));
}

ChatCardAccentRole progressAccentRole(const ChatProgressCard& card) {
  // An empty optional never equals 100, so a card without a percent gets the standard role. The
  // clamped value is compared, so 250 counts as complete.
  return progressPercent(card) == 100 ? Role::success : Role::standard;
}

QString thinkingPreviewLine(const QString& content) {
  // Accepts all three line ending styles, then walks back from the end past blank lines: "a\r\nb\n
  // \n" gives "b".
  const QStringList lines = content.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (!text::isBlank(*it)) return text::trimmed(*it);
  return {};
}

bool toolHasDetails(const ChatToolExecutionCard& card) {
  return !text::isBlank(card.detailText);
}

bool toolDetailsMonospace(const QString& details) {
  // Trimming first keeps a line break at either end from counting as a second line: "ok\n" gives
  // false, "a\nb" gives true.
  const QString d = text::trimmed(details);
  return d.startsWith(QStringLiteral("```")) || d.contains(u'\n') || d.contains(u'\r');
}

QString toolGroupCollapsedSummary(const ChatToolExecutionGroupCard& group) {
  // A group without children has no last child to read, so the emptiness test must come first.
  return group.children.isEmpty() ? QString() : text::trimmed(group.lastChild().summaryText);
}

} // namespace yorb::cards
