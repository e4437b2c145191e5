// The conversation audits on the chat socket. Every seeded message of an account's own with the
// `audit` mark in its extra ({"enabled": true}) has an audit of its turn: a manifest offering two
// target agents (the session's agent, ready at revision 2, and a helper that stopped partway),
// 120 spans of the session's agent and two recorded contents, a prompt of 300 000 ASCII bytes and
// a reply with non-ASCII text. `audit_get_manifest`, `audit_list_spans` (pages of at most 100,
// cursor the next offset) and `audit_get_content_chunk` (cursor the next byte offset, chunks end
// on a character boundary) answer with the request's seq; an unknown turn, agent or cursor gets
// an `error_code`.
#include "DevContext.h"
#include "DevFrames.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace yorb::devservice {

namespace {

// Requests may carry a revision, which turnOf compares with this value. The manifest and the
// session agent's target report the same number, so all of them move together when it changes.
constexpr qint64 kRevision = 2;
constexpr int kSpanCount = 120;
// A client asking for a larger page or chunk gets this much instead of an error. The prompt is
// shorter than kMaxChunk, so one large enough request can fetch it whole.
constexpr qint64 kMaxPage = 100;
constexpr qint64 kMaxChunk = 1048576;
constexpr qint64 kStartedAt = 1766290100000;
// No session names this agent: turnOf accepts it as a target for every audited turn, next to the
// turn's own agent.
const char* const kHelperAgent = "a_notes";
const char* const kPromptId = "c_demo_prompt";
const char* const kReplyId = "c_demo_reply";

// ownerId is the account that wrote the message, and turnOf hides the turn from everyone else.
// agentId is the agent the manifest and the root span name by default.
struct DevAuditTurn {
  QString ownerId;
  QString agentId;
};

// Filled once by seedBook and only read afterwards, which keeps the pointers and iterators the
// handlers take into these hashes valid. The contents are keyed by content id alone and shared by
// all turns.
struct DevAuditBook {
  QHash<QString, DevAuditTurn> turns; // session id + "|" + msg id
  QHash<QString, std::string> contents;
};

std::string promptContent() {
  std::string out;
  out.reserve(300000);
  const std::string line =
      "user: Shorten the paragraph about the release and keep its three points.\n";
  // Whole lines are added until the size is reached or passed, then the surplus is cut. A line is
  // 73 bytes, so 4110 copies make 300030 bytes and the last 30 go. Cutting at a byte count is fine
  // here because the text is ASCII.
  while (out.size() < 300000)
    out += line;
  out.resize(300000);
  return out;
}

// The dashes and the Chinese characters take three bytes each in UTF-8, so chunk limits can fall
// inside a character and exercise the step back in audit_get_content_chunk.
std::string replyContent() {
  std::string out;
  for (int i = 0; i < 200; ++i)
    out += "assistant: The new release starts faster — 更快的启动 — and shows diagrams. ";
  return out;
}

// Copies ids out of the state at registration, so a message that appears later has no audit until
// the service registers its commands again.
void seedBook(DevAuditBook& book, const DevState& state) {
  for (const DevAccount& account : state.accounts())
    for (const Json& entry : account.sessions) {
      if (!entry.is_object()) continue;
      const auto messages = entry.find("messages");
      if (messages == entry.end() || !messages->is_array()) continue;
      const QString sessionId = jsonText(entry, "session_id").trimmed();
      QString agentId = jsonText(entry, "peer_id").trimmed();
      if (agentId.isEmpty()) agentId = QStringLiteral("a_writer");
      for (const Json& message : *messages) {
        // Only messages the account sent itself are audited; an agent's reply in the same session
        // is passed over even if it carries the mark.
        if (!message.is_object() || jsonText(message, "sender_id") != account.id) continue;
        const Json extra = message.value("extra", Json::object());
        // The order matters: indexing a const Json with a missing key is undefined, so contains
        // must come before extra["audit"]. An extra that is null or text stops at is_object.
        if (!extra.is_object() || !extra.contains("audit") || !extra["audit"].is_object() ||
            extra["audit"].value("enabled", false) != true)
          continue;
        book.turns.insert(sessionId + QLatin1Char('|') + jsonText(message, "msg_id"),
                          DevAuditTurn{account.id, agentId});
      }
    }
  book.contents.insert(QString::fromLatin1(kPromptId), promptContent());
  book.contents.insert(QString::fromLatin1(kReplyId), replyContent());
}

Json errorPayload(const char* code, const char* message) {
  return Json{{"error_code", code}, {"error_message", message}};
}

// Builds a span from its index alone, so repeated requests and different page sizes give the same
// span for the same offset. Span 0 is the root and every other span names it as parent.
Json spanAt(int i, const QString& agentId) {
  // The root has to cover its children: the last one, 119, ends at 119 * 400 + 350 = 47950 ms
  // after the start, within the 48200 here. A higher kSpanCount needs a longer root.
  if (i == 0)
    return Json{{"span_id", "sp_0"},
                {"kind", "turn"},
                {"name", "turn"},
                {"status", "ok"},
                {"agent_id", toStd(agentId)},
                {"started_at", kStartedAt},
                {"ended_at", kStartedAt + 48200},
                {"duration_ms", 48200}};
  // Odd indexes are model requests and even ones tool calls. Indexes 1 to 119 give 60 and 59, the
  // counts written out in manifestFor, which must change along with kSpanCount.
  const bool model = i % 2 == 1;
  Json span{{"span_id", "sp_" + std::to_string(i)},
            {"parent_id", "sp_0"},
            {"kind", model ? "llm_request" : "tool_call"},
            {"name", model ? "claude-sonnet-4" : (i % 4 == 0 ? "read_file" : "run_command")},
            {"status", i == 118 ? "error" : "ok"},
            {"started_at", kStartedAt + i * 400},
            {"ended_at", kStartedAt + i * 400 + 350},
            {"duration_ms", std::to_string(350)}};
  if (model)
    span["usage"] = {{"input", {{"total", 1000 + i * 10}}}, {"output", {{"total", 40 + i}}}};
  // The prompt hangs on the first model request and the reply on the last. Span 119 is beyond the
  // largest first page, so a client meets the reply's reference only after following the cursor.
  if (i == 1) span["content_refs"] = {{{"content_id", kPromptId}, {"kind", "prompt"}}};
  if (i == 119) span["content_refs"] = {{{"content_id", kReplyId}, {"kind", "completion"}}};
  return span;
}

Json manifestFor(const QString& agentId, qint64 promptBytes, qint64 replyBytes) {
  return Json{
      {"audit_id", "audit_demo_920001"},
      {"status", "ready"},
      {"revision", kRevision},
      {"has_spans", true},
      {"provider", "acp"},
      {"agent_client_type", "claude"},
      {"model_id", "claude-sonnet-4"},
      {"agent_id", toStd(agentId)},
      {"started_at", kStartedAt},
      {"statistics",
       {{"llm_request_count", 60},
        {"tool_call_count", 59},
        {"total_usage",
         {{"input", {{"total", 95400}, {"cacheRead", 23850}}},
          {"output", {{"total", 5940}}},
          {"total_processed", 101340}}}}},
      {"content_refs",
       {{{"content_id", kPromptId}, {"kind", "prompt"}, {"bytes", promptBytes}},
        {{"content_id", kReplyId}, {"kind", "completion"}, {"bytes", replyBytes}}}},
      {"quality",
       {{"prompts_captured", true}, {"tool_outputs_captured", true}, {"truncated", false}}}};
}

// The audited turn of the request, or the error payload to answer with.
const DevAuditTurn* turnOf(const DevAuditBook& book, const SocketClient& client,
                           const Json& payload, Json* error) {
  // Must be joined the same way as the key in seedBook, session id first and "|" between, or no
  // turn is found.
  const QString key = jsonText(payload, "session_id").trimmed() + QLatin1Char('|') +
                      jsonText(payload, "msg_id").trimmed();
  const auto it = book.turns.constFind(key);
  // A turn of another account gets the same answer as an unknown one, so the reply does not reveal
  // that it exists.
  if (it == book.turns.cend() || it->ownerId != client.userId) {
    *error = errorPayload("AUDIT_NOT_FOUND", "no audit for this message");
    return nullptr;
  }
  const QString agent = jsonText(payload, "agent_id").trimmed();
  if (!agent.isEmpty() && agent != it->agentId && agent != QLatin1String(kHelperAgent)) {
    *error = errorPayload("AUDIT_TARGET_NOT_FOUND", "no such target agent");
    return nullptr;
  }
  // A request without a revision skips this check. With one, the JSON values are compared, so the
  // number 2 passes while the text "2" or null is refused.
  if (payload.contains("revision") && payload["revision"] != Json(kRevision)) {
    *error = errorPayload("AUDIT_REVISION_CHANGED", "the audit has a newer revision");
    return nullptr;
  }
  return &*it;
}

// A decimal cursor of ours; none for anything else.
std::optional<qint64> cursorOffset(const Json& payload, qint64 limit) {
  const QString text = jsonText(payload, "cursor").trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok || n < 0 || n > limit) return std::nullopt;
  return n;
}

} // namespace

void registerAuditCommands(DevContext& context) {
  // Each handler holds its own shared_ptr, so the book outlives this function. The context is
  // captured by reference and has to outlive the registered commands.
  auto book = std::make_shared<DevAuditBook>();
  seedBook(*book, context.state);
  DevSocketHub& hub = context.hub;

  hub.addCommand(QStringLiteral("audit_get_manifest"), [&context, book](SocketClient& client,
                                                                        const Json& frame) {
    const Json& payload = framePayload(frame);
    Json error;
    const DevAuditTurn* turn = turnOf(*book, client, payload, &error);
    if (!turn) {
      context.hub.send(client, replyFrame("audit_get_manifest_resp", frame, error));
      return;
    }
    QString agent = jsonText(payload, "agent_id").trimmed();
    // Measured from the stored contents, so the manifest's byte counts agree with total_bytes in
    // the chunk answers.
    const qint64 promptBytes = qint64(book->contents.value(QString::fromLatin1(kPromptId)).size());
    const qint64 replyBytes = qint64(book->contents.value(QString::fromLatin1(kReplyId)).size());
    Json answer{{"revision", kRevision}};
    // Targets are listed only when the request names no agent; the manifest is then that of the
    // turn's own agent. A request that names one gets just the manifest.
    if (agent.isEmpty()) {
      answer["targets"] = {
          {{"agent_id", toStd(turn->agentId)}, {"state", "ready"}, {"revision", kRevision}},
          {{"agent_id", kHelperAgent}, {"state", "partial"}, {"revision", 1}}};
      agent = turn->agentId;
    }
    answer["result"] = manifestFor(agent, promptBytes, replyBytes);
    context.hub.send(client, replyFrame("audit_get_manifest_resp", frame, answer));
  });

  hub.addCommand(QStringLiteral("audit_list_spans"), [&context, book](SocketClient& client,
                                                                      const Json& frame) {
    const Json& payload = framePayload(frame);
    Json error;
    const DevAuditTurn* turn = turnOf(*book, client, payload, &error);
    const std::optional<qint64> offset = cursorOffset(payload, kSpanCount);
    // The cursor error is set only when the turn was found, so an error from turnOf is not
    // overwritten.
    if (turn && !offset) error = errorPayload("AUDIT_BAD_CURSOR", "unknown cursor");
    if (!turn || !offset) {
      context.hub.send(client, replyFrame("audit_list_spans_resp", frame, error));
      return;
    }
    qint64 limit =
        payload.value("limit", Json(50)).is_number_integer() ? payload["limit"].get<qint64>() : 50;
    // Zero and negative limits become 1, so a page before the end holds at least one span and the
    // cursor moves on. With a limit of 100 the pages are 0 to 99 with next_cursor "100", then 100
    // to 119 with an empty cursor.
    limit = std::clamp<qint64>(limit, 1, kMaxPage);
    const qint64 end = std::min<qint64>(*offset + limit, kSpanCount);
    Json items = Json::array();
    for (qint64 i = *offset; i < end; ++i)
      items.push_back(spanAt(int(i), turn->agentId));
    const bool more = end < kSpanCount;
    context.hub.send(client, replyFrame("audit_list_spans_resp", frame,
                                        {{"result",
                                          {{"items", items},
                                           {"next_cursor", more ? std::to_string(end) : ""},
                                           {"has_more", more}}}}));
  });

  hub.addCommand(QStringLiteral("audit_get_content_chunk"), [&context, book](SocketClient& client,
                                                                             const Json& frame) {
    const Json& payload = framePayload(frame);
    Json error;
    const DevAuditTurn* turn = turnOf(*book, client, payload, &error);
    const auto content = book->contents.constFind(jsonText(payload, "content_id").trimmed());
    if (turn && content == book->contents.cend())
      error = errorPayload("AUDIT_CONTENT_NOT_FOUND", "no such content");
    // Stays empty unless turn, content and cursor all pass, so one test below covers the three
    // failures, and error holds the first that occurred.
    std::optional<qint64> offset;
    if (turn && content != book->contents.cend()) {
      offset = cursorOffset(payload, qint64(content->size()));
      if (!offset) error = errorPayload("AUDIT_BAD_CURSOR", "unknown cursor");
    }
    if (!offset) {
      context.hub.send(client, replyFrame("audit_get_content_chunk_resp", frame, error));
      return;
    }
    const std::string& text = *content;
    const qint64 total = qint64(text.size());
    qint64 maxBytes = payload.value("max_bytes", Json(32768)).is_number_integer()
                          ? payload["max_bytes"].get<qint64>()
                          : 32768;
    // The minimum of 4 is the longest UTF-8 character. With less, the step back below could return
    // to the offset and the client would get the same cursor forever.
    maxBytes = std::clamp<qint64>(maxBytes, 4, kMaxChunk);
    // The byte at end is the first one left out; if it is a continuation byte (10xxxxxx), end
    // moves back to the character's lead byte. In the reply the first dash fills bytes 41 to 43,
    // so from offset 0 a max_bytes of 43 ends the chunk at 41, and the next one starts with the
    // dash.
    qint64 end = std::min(total, *offset + maxBytes);
    // A chunk never splits a character.
    while (end < total && end > *offset && (quint8(text[std::size_t(end)]) & 0xC0) == 0x80)
      --end;
    const bool eof = end >= total;
    context.hub.send(
        client,
        replyFrame("audit_get_content_chunk_resp", frame,
                   {{"result",
                     {{"value", text.substr(std::size_t(*offset), std::size_t(end - *offset))},
                      {"eof", eof},
                      {"next_cursor", eof ? std::string() : std::to_string(end)},
                      {"byte_start", *offset},
                      {"byte_end", end},
                      {"total_bytes", total}}}}));
  });
}

} // namespace yorb::devservice
