/*
 * Translates status texts, which arrive as finished sentences in Chinese or English, into the
 * user's language. A text is split into lines, and each line is looked up first in a table of
 * whole sentences and then in an ordered list of regular expressions whose captures become
 * translation parameters. Captured toolbar words get a translation of their own through a third
 * table. A line that finds no match or no usable translation comes back as it was, so unknown
 * statuses stay readable. The tables are built on first use and then shared, unchanged, by later
 * calls.
 */
#include "cards/AgentStatusText.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QHash>

namespace yorb::cards {

namespace {

// One source row of the pattern list. The views and the initializer list own nothing, so a row is
// only good as a short-lived step towards the owning AgentStatusTextPattern.
struct PatternRow {
  QStringView pattern;
  QStringView key;
  // Parameter names in the order of the pattern's capture groups: the first name takes group 1,
  // the second group 2.
  std::initializer_list<QStringView> names;
};

} // namespace

// Whole sentences with no variable part, paired with their translation keys. The match is on the
// full sentence, so case, punctuation and inner spaces have to agree with the text received; a
// sentence that differs by one full stop is not found here. The function hands out a reference to
// a static list, which stays valid for later callers.
const QList<std::pair<QString, QString>>& agentStatusExactTexts() {
  static const QList<std::pair<QString, QString>> texts{
      {QStringLiteral("目录绑定成功。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_bound_ok")},
      {QStringLiteral("会话已过期，请新建会话后继续对话。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_session_expired")},
      {QStringLiteral("插件未在规定时间内响应，请稍后重试。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_timeout_detail")},
      {QStringLiteral("A workspace path is required."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_cwd_required")},
      {QStringLiteral("The workspace path is invalid."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_cwd_invalid")},
      {QStringLiteral("This chat is already bound to another workspace."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_rebind_forbidden")},
      {QStringLiteral("The session control action is invalid."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_verb_invalid")},
      {QStringLiteral("Choose a workspace folder before submitting again."),
       YORB_TR_KEY("chat_message_card_agent_status_text_choose_folder")},
      {QStringLiteral("Choose a valid workspace folder and try again."),
       YORB_TR_KEY("chat_message_card_agent_status_text_choose_valid_folder")},
      {QStringLiteral("Please try again."),
       YORB_TR_KEY("chat_message_card_agent_status_text_try_again")},
      {QStringLiteral("Exec approval allowed once."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_once")},
      {QStringLiteral("Exec approval allowed always."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_always")},
      {QStringLiteral("Exec approval allowed by rule."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_rule")},
      {QStringLiteral("Exec approval denied."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_denied")},
      {QStringLiteral("Exec approval submitted."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_submitted")},
      {QStringLiteral("Approval submission timed out."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_submit_timeout")},
      {QStringLiteral("The agent did not confirm the approval before the request timed out."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_submit_timeout_detail")},
      {QStringLiteral("Approval submission is unavailable."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_unavailable")},
      {QStringLiteral("Approval replies are not supported by the connected agent."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_unavailable_detail")},
      {QStringLiteral("Exec approvals are not enabled for this agent."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_disabled")},
      {QStringLiteral("This agent is not configured to accept approval replies."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_disabled_detail")},
      {QStringLiteral("You are not allowed to approve this request."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_unauthorized")},
      {QStringLiteral("The current approver does not have permission to submit this approval."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_unauthorized_detail")},
      {QStringLiteral("Exec approval expired."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_expired")},
      {QStringLiteral("This approval request is no longer valid."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_expired_detail")},
      {QStringLiteral("Failed to submit approval."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_failed")},
      {QStringLiteral("The agent rejected the approval request."),
       YORB_TR_KEY("chat_message_card_agent_status_text_exec_approval_failed_detail")},
      {QStringLiteral("Claude did not confirm the answer before the request timed out."),
       YORB_TR_KEY("chat_message_card_agent_status_text_question_timeout_detail")},
      {QStringLiteral("Reply recorded."),
       YORB_TR_KEY("chat_message_card_agent_status_text_reply_recorded")},
      {QStringLiteral("Approval recorded."),
       YORB_TR_KEY("chat_message_card_agent_status_text_approval_recorded")},
      {QStringLiteral("Approval could not be recorded."),
       YORB_TR_KEY("chat_message_card_agent_status_text_approval_record_failed")},
      {QStringLiteral("Reply could not be recorded."),
       YORB_TR_KEY("chat_message_card_agent_status_text_reply_record_failed")},
      {QStringLiteral("Request ID is required."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_request_id_required")},
      {QStringLiteral("The request could not be found."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_request_not_found")},
      {QStringLiteral("The request is no longer pending."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_request_not_pending")},
      {QStringLiteral("The reply format is invalid."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_reply_invalid")},
      {QStringLiteral("Claude did not accept the reply."),
       YORB_TR_KEY("chat_message_card_agent_status_text_err_reply_rejected")},
      {QStringLiteral("Paired! Say hi to Claude."),
       YORB_TR_KEY("chat_message_card_agent_status_text_paired_ok")},
      {QStringLiteral("该插件不支持目录绑定操作。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_bind_unsupported")},
      {QStringLiteral("请直接在插件中配置工作目录。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_bind_unsupported_detail")},
      {QStringLiteral("正在压缩上下文，请稍候..."),
       YORB_TR_KEY("chat_message_card_agent_status_text_compact_pending")},
      {QStringLiteral("上下文压缩完成。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_compact_done")},
      {QStringLiteral("上下文压缩失败。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_compact_failed")},
      {QStringLiteral("请稍后重试。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_retry_later")},
      {QStringLiteral("上下文压缩超时。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_compact_timeout")},
      {QStringLiteral("用量查询超时。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_timeout")},
      {QStringLiteral("当前会话尚未绑定，无法查询用量。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_no_binding")},
      {QStringLiteral("未找到当前会话的用量数据。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_not_found")},
      {QStringLiteral("当前连接暂不支持用量查询。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_unsupported")},
      {QStringLiteral("用量查询参数无效。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_invalid_params")},
      {QStringLiteral("用量查询失败。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_failed")},
      {QStringLiteral("请先绑定会话后再试。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_no_binding_detail")},
      {QStringLiteral("会话存在，但暂未采集到可用的 token 用量记录。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_not_found_detail")},
      {QStringLiteral("请升级并重启 connector 后重试。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_unsupported_detail")},
      {QStringLiteral("请求中缺少 session_id。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_usage_invalid_params_detail")},
      {QStringLiteral("Gemini 插件确认后会自动刷新工具栏最终状态。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_gemini_toolbar_pending_detail")},
      {QStringLiteral("当前插件版本未提供这个本地动作。"),
       YORB_TR_KEY("chat_message_card_agent_status_text_gemini_toolbar_unsupported_detail")},
  };
  return texts;
}

// Sentences with variable parts, tried from top to bottom until one matches, so the order of rows
// is part of the behaviour. Each pattern is anchored at both ends and has to cover the whole
// trimmed line, which keeps a sentence quoted inside longer text from being translated.
const std::vector<AgentStatusTextPattern>& agentStatusTextPatterns() {
  // The lambda is called on the spot and its result initialises the static, so the expressions are
  // constructed once and not for each status line.
  static const std::vector<AgentStatusTextPattern> patterns = [] {
    // Narrow rows must stay above general ones. The rows with a fixed product name before the
    // toolbar word come ahead of the plain 已切换为 and 切换…失败 rows. Those plain rows match the same
    // sentences, but would capture the product name as part of "type", and the toolbar table has
    // no such entry, so the word would stay untranslated. A new row needs the same check against
    // those above and below it.
    const PatternRow rows[] = {
        {u"^已绑定 (.+)$",
         YORB_TR_KEY("chat_message_card_agent_status_text_bound_path"),
         {u"path"}},
        {u"^No (.+?) session is bound to this chat\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_binding_missing"),
         {u"provider"}},
        {u"^Current (.+?) workspace is (.+)\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_where_path"),
         {u"provider", u"path"}},
        {u"^(.+?) session is already bound\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_already_bound"),
         {u"provider"}},
        {u"^(.+?) workspace location is available\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_where_ok"),
         {u"provider"}},
        {u"^(.+?) session stopped for (.+)\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_stopped_path"),
         {u"provider", u"path"}},
        {u"^(.+?) session stopped\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_stopped"),
         {u"provider"}},
        {u"^(.+?) session restarted for (.+)\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_restarted_path"),
         {u"provider", u"path"}},
        {u"^(.+?) session restarted\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_restarted"),
         {u"provider"}},
        {u"^(.+?) session status is available\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_status_ok"),
         {u"provider"}},
        {u"^(.+?) session could not be opened\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_open_failed"),
         {u"provider"}},
        {u"^(.+?) session could not be stopped\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_stop_failed"),
         {u"provider"}},
        {u"^(.+?) session could not be restarted\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_restart_failed"),
         {u"provider"}},
        {u"^(.+?) workspace could not be read\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_where_failed"),
         {u"provider"}},
        {u"^(.+?) session status could not be read\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_status_failed"),
         {u"provider"}},
        {u"^(.+?) 会话操作超时。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_timeout"),
         {u"provider"}},
        {u"^(.+?) returned a runtime error\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_runtime_error"),
         {u"provider"}},
        {u"^(.+?) workspace path is required\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_open_cwd_required"),
         {u"provider"}},
        {u"^(.+?) workspace path is invalid\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_open_cwd_invalid"),
         {u"provider"}},
        {u"^(.+?) command completed\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_command_completed"),
         {u"provider"}},
        {u"^Workspace: (.+)$",
         YORB_TR_KEY("chat_message_card_agent_status_text_detail_workspace"),
         {u"path"}},
        {u"^Worker: (.+)$",
         YORB_TR_KEY("chat_message_card_agent_status_text_detail_worker"),
         {u"status"}},
        {u"^Question request (.+?) answers recorded\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_question_recorded"),
         {u"request_id"}},
        {u"^Question request (.+?) timed out\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_question_timeout"),
         {u"request_id"}},
        {u"^Question request (.+?) could not be recorded\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_question_record_failed"),
         {u"request_id"}},
        {u"^Pairing request (.+?) was denied\\. Ask the Claude Code user to request a new pairing "
         u"code if you still need access\\.$",
         YORB_TR_KEY("chat_message_card_agent_status_text_pairing_denied"),
         {u"request_id"}},
        {u"^正在切换 Gemini (.+?)到 (.+?)…$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_toolbar_pending"),
         {u"type", u"label"}},
        {u"^Gemini (.+?)已切换为 (.+?)。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_switched"),
         {u"type", u"label"}},
        {u"^切换 Gemini (.+?)失败。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_switch_failed"),
         {u"type"}},
        {u"^Gemini 未能切换到 (.+?)。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_switch_failed_detail"),
         {u"label"}},
        {u"^Gemini 当前不支持切换(.+?)。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_switch_unsupported"),
         {u"type"}},
        {u"^切换 Gemini (.+?)超时。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_gemini_switch_timeout"),
         {u"type"}},
        {u"^(.+?)已切换为 (.+?)。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_switched"),
         {u"type", u"label"}},
        {u"^(.+?)切换成功。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_switch_ok"),
         {u"type"}},
        {u"^切换(.+?)失败。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_switch_failed"),
         {u"type"}},
        {u"^未能切换到 (.+?)。$",
         YORB_TR_KEY("chat_message_card_agent_status_text_switch_failed_detail"),
         {u"label"}},
    };
    std::vector<AgentStatusTextPattern> list;
    list.reserve(std::size(rows));
    for (const PatternRow& row : rows) {
      // The names are copied into owned strings because the arrays behind the initializer lists
      // end with rows, when this lambda returns, while the finished list lives on.
      QStringList names;
      for (QStringView n : row.names)
        names.append(n.toString());
      // The number of names must not exceed the number of groups in the pattern: a group that does
      // not exist yields an empty string in QRegularExpressionMatch, which would leave a gap in
      // the translated sentence.
      list.push_back({text::EcmaRegex(row.pattern), row.key.toString(), names});
    }
    return list;
  }();
  return patterns;
}

// Toolbar words as they appear inside the Chinese sentences, with the keys of their translations.
// They are compared whole, so 审批模式 is not mistaken for 模式. Only captures named "type" are looked
// up here.
const QList<std::pair<QString, QString>>& agentStatusToolbarTypeKeys() {
  static const QList<std::pair<QString, QString>> keys{
      {QStringLiteral(u"模型"), YORB_TR_KEY("chat_message_card_agent_status_toolbar_type_model")},
      {QStringLiteral(u"模式"), YORB_TR_KEY("chat_message_card_agent_status_toolbar_type_mode")},
      {QStringLiteral(u"推理力度"),
       YORB_TR_KEY("chat_message_card_agent_status_toolbar_type_reasoning_effort")},
      {QStringLiteral(u"设置"), YORB_TR_KEY("chat_message_card_agent_status_toolbar_type_setting")},
      {QStringLiteral(u"审批模式"),
       YORB_TR_KEY("chat_message_card_agent_status_toolbar_type_approval_mode")},
  };
  return keys;
}

namespace {

// A linear search, enough for the short toolbar table. The binding is by reference, so the
// returned pointer leads into the table itself, and the table has to outlive its use. Null means
// not found.
const QString* lookup(const QList<std::pair<QString, QString>>& table, QStringView text) {
  for (const auto& [from, to] : table)
    if (from == text) return &to;
  return nullptr;
}

// Looks a sentence up by hash, where a scan would compare it with the entries one after another.
// Should a sentence be listed twice, the later entry wins, since insert replaces the earlier
// value.
const QString* exactKey(const QString& text) {
  static const QHash<QString, QString> keys = [] {
    QHash<QString, QString> h;
    for (const auto& [from, to] : agentStatusExactTexts())
      h.insert(from, to);
    return h;
  }();
  const auto it = keys.constFind(text);
  // The pointer refers to a value inside the static hash. It stays valid because the hash is not
  // changed after it is built.
  return it == keys.cend() ? nullptr : &*it;
}

} // namespace

// Gives back either a full translation or the line exactly as received, including its outer
// spaces. A translated line loses those spaces, because only the trimmed text is matched.
QString translateAgentStatusLine(const QString& line) {
  const QString trimmed = text::trimmed(line);
  if (trimmed.isEmpty()) return line;

  QString key;
  i18n::TranslationParams params;
  // Whole sentences must be tried before patterns, as some fit both. "The workspace path is
  // invalid." also matches the pattern for an invalid workspace path, which would report a
  // provider called "The".
  if (const QString* exact = exactKey(trimmed)) {
    key = *exact;
  } else {
    const AgentStatusTextPattern* winner = nullptr;
    // Declared outside the loop because the captures of the winning pattern are read after the
    // loop has ended.
    QRegularExpressionMatch match;
    for (const auto& p : agentStatusTextPatterns()) {
      match = p.pattern.match(trimmed);
      if (match.hasMatch()) {
        // Points into the static pattern list, so it remains usable after the loop.
        winner = &p;
        break;
      }
    }
    if (!winner) return line;
    key = winner->translationKey;
    for (int i = 0; i < winner->parameterNames.size(); ++i) {
      // Group 0 is the whole match, so name i belongs to group i + 1. For "X session stopped for
      // /a/b." the provider becomes "X" and the path "/a/b"; the final full stop is matched
      // outside the group.
      QString value = text::trimmed(match.captured(i + 1));
      if (winner->parameterNames[i] == u"type") {
        if (const QString* typeKey = lookup(agentStatusToolbarTypeKeys(), value)) {
          // Without a translation for the toolbar word, the captured word itself goes into the
          // sentence. For 模型已切换为 X。 the type 模型 is replaced by its translation when there is one,
          // and the label stays "X".
          if (i18n::has(*typeKey)) value = i18n::tr(*typeKey);
        }
      }
      params.append({winner->parameterNames[i], value});
    }
  }

  // The original sentence tells the user more than a bare key would, so a key without a
  // translation falls back to the line.
  if (!i18n::has(key)) return line;
  const QString result = params.isEmpty() ? i18n::tr(key) : i18n::tr(key, params);
  // A second guard after the lookup: an empty result, or one that merely repeats the key, is
  // treated as no translation.
  return result.isEmpty() || result == key ? line : result;
}

// Works line by line because the tables describe single sentences, so a headline and the detail
// below it are matched separately. One line may be translated while its neighbour stays as it was.
QString translateAgentStatusText(const QString& text) {
  if (text.isEmpty()) return text;
  if (!text.contains(u'\n')) return translateAgentStatusLine(text);
  // Empty parts are kept by split, and an empty line is returned unchanged, so blank lines and the
  // number of lines survive: "a\n\nb" is handled as three lines and joined as three.
  QStringList lines = text.split(u'\n');
  for (QString& l : lines)
    l = translateAgentStatusLine(l);
  return lines.join(u'\n');
}

} // namespace yorb::cards
