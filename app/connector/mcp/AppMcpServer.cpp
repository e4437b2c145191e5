/*
 * Answers MCP requests, which are JSON-RPC messages, and lets their tool calls steer the app's
 * navigation. handleRequest picks the branch by method name; a tools/call goes through callTool to
 * a tool's handler, which checks its arguments and calls back into the server's open functions,
 * and these invoke the callbacks held in navigation_. The tool list and the page table are built
 * once, on first use, and shared by all servers. The page table feeds both the description and
 * schema shown to the caller and the look-up in openPage, so the names offered are the names
 * accepted.
 */
#include "connector/mcp/AppMcpServer.h"

#include "core/text/TextTrim.h"

#include <QVariantMap>

namespace yorb::connector {

namespace {

using json::Json;
using ToolOutcome = core::Outcome<AppMcpToolResult>;

std::string utf8(const QString& text) {
  return text.toStdString();
}

// An optional text member: absent or null reads as empty; any other non-text value fails.
core::Outcome<QString> textMember(const Json& object, const char* key) {
  const Json& value = json::field(object, key);
  if (value.is_null()) return core::Outcome<QString>::success(QString());
  if (!value.is_string()) {
    return core::Outcome<QString>::failure(
        QString::fromLatin1(key) + QStringLiteral(" must be text, got ") + json::typeName(value));
  }
  return core::Outcome<QString>::success(json::textForm(value));
}

// An optional object member: absent or null reads as the empty object.
core::Outcome<Json> objectMember(const Json& object, const char* key) {
  // The distinction between null and a wrong type lets a tools/call without "arguments" reach the
  // handler, which then reports what it requires, while "arguments": [] fails here.
  const Json& value = json::field(object, key);
  if (value.is_null()) return core::Outcome<Json>::success(Json::object());
  if (!value.is_object()) {
    return core::Outcome<Json>::failure(QString::fromLatin1(key) +
                                        QStringLiteral(" must be an object, got ") +
                                        json::typeName(value));
  }
  return core::Outcome<Json>::success(value);
}

// The id is echoed with its JSON type unchanged, so a caller that sent the number 7 gets 7 back
// and not "7".
Json resultReply(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

// Used for an unknown method only. A tool that fails is answered through resultReply with
// "isError" in the body.
Json errorReply(const Json& id, int code, const QString& message) {
  return Json{
      {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", utf8(message)}}}};
}

// ---- The tools

const char* const kLocalSearchDescriptionLines[] = {
    "在用户本机聊天记录中按关键词搜索会话与消息，并打开搜索结果页展示给用户。",
    "【核心用法】把用户的自然语言搜索意图，拆解并扩展成多个「可能的关键词」放入 keywords 数组。",
    "【关键词为 OR "
    "关系】各关键词之间是「或」——命中任意一个即返回，所以应尽量给出同义词、别名、相关说法来提高召"
    "回。例：用户说「找我和老王聊装修的那些记录」，可给 "
    "[\"老王\",\"装修\",\"房子\",\"施工\",\"报价\"]；用户说「上次发的那个会议链接」，可给 "
    "[\"会议\",\"腾讯会议\",\"zoom\",\"meeting\",\"链接\"]。",
    "【匹配方式】不区分大小写的子串模糊匹配（被搜文本只要包含该关键词即命中）。不支持引号短语、通配"
    "符 *、正则、AND、字段限定等任何高级语法——keywords 只是一组朴素关键词。",
    "【搜索范围】会话的标题/对方昵称/用户名/最后一条消息，以及消息正文。",
    "【关键词选取】用实词（人名、昵称、话题、地点、专有名词等），去掉「的、了、那个、记录」这类虚词"
    "。",
};

// The lines are UTF-8 literals, so fromLatin1 would garble them.
QString localSearchDescription() {
  QStringList lines;
  for (const char* line : kLocalSearchDescriptionLines)
    lines << QString::fromUtf8(line);
  return lines.join(u'\n');
}

// The schema only informs the caller; nothing here validates arguments against it. runLocalSearch
// therefore makes its own check for at least one keyword, and the two must be changed together.
Json localSearchSchema() {
  Json keywords{{"type", "array"},
                {"items", {{"type", "string"}}},
                {"minItems", 1},
                {"description", "可能的关键词列表，彼此为 OR "
                                "关系（命中任一即返回）。把用户意图扩展成多个同义/"
                                "相关词以提高召回；每个元素是一个独立关键词，做子串模糊匹配。"}};
  return Json{{"type", "object"},
              {"properties", {{"keywords", std::move(keywords)}}},
              {"required", Json::array({"keywords"})}};
}

// A "keywords" that is absent or not an array is treated like an empty one. Blank elements are
// dropped: ["zoom", " "] searches for "zoom" alone.
ToolOutcome runLocalSearch(const AppMcpServer& server, const Json& arguments) {
  QStringList keywords;
  const Json& given = json::field(arguments, "keywords");
  if (given.is_array()) {
    for (const Json& element : given) {
      // Kept as given: the search page trims each keyword itself.
      const QString keyword = json::textForm(element);
      if (!text::trimmed(keyword).isEmpty()) keywords << keyword;
    }
  }
  // Reported as a tool error inside a successful outcome, so the text reaches the caller without
  // the "execution_failed: " that callTool puts before failures.
  if (keywords.isEmpty())
    return ToolOutcome::success(AppMcpToolResult::error(QStringLiteral("keywords required")));
  server.openLocalSearch(keywords);
  return ToolOutcome::success(AppMcpToolResult::ok(
      QStringLiteral("已为用户打开本地搜索结果页，关键词：") + keywords.join(u' ')));
}

Json openChatSchema() {
  return Json{
      {"type", "object"},
      {"properties", {{"session_id", {{"type", "string"}, {"description", "要打开的会话 ID"}}}}},
      {"required", Json::array({"session_id"})}};
}

// A wrong type and a missing value end differently: a session_id of 5 fails the outcome and is
// reported with the "execution_failed: " prefix, while an absent or blank one gives plain
// "session_id required".
ToolOutcome runOpenChat(const AppMcpServer& server, const Json& arguments) {
  const core::Outcome<QString> id = textMember(arguments, "session_id");
  if (!id.ok()) return ToolOutcome::fromError(id.error());
  const QString sessionId = text::trimmed(id.value());
  if (sessionId.isEmpty())
    return ToolOutcome::success(AppMcpToolResult::error(QStringLiteral("session_id required")));
  if (!server.openChatById(sessionId))
    return ToolOutcome::success(AppMcpToolResult::error(QStringLiteral("open chat failed")));
  return ToolOutcome::success(AppMcpToolResult::ok(QStringLiteral("已为用户打开会话页面。")));
}

// Each page adds an entry such as "messages(消息)", so a page added to the table appears in the text
// without a change here.
QString openPageDescription() {
  QStringList entries;
  for (const AppMcpPage& page : appMcpPages())
    entries << page.name + u'(' + page.label + u')';
  return QStringLiteral(
             "打开 APP "
             "内的指定页面，帮助用户快速跳转到某个功能或设置页。可用页面（名称(用途)）：") +
         entries.join(u' ') + QStringLiteral("。");
}

// The enum holds the exact names openPage compares with, in table order.
Json openPageSchema() {
  Json names = Json::array();
  for (const AppMcpPage& page : appMcpPages())
    names.push_back(utf8(page.name));
  return Json{
      {"type", "object"},
      {"properties",
       {{"page", {{"type", "string"}, {"enum", std::move(names)}, {"description", "目标页面名"}}}}},
      {"required", Json::array({"page"})}};
}

ToolOutcome runOpenPage(const AppMcpServer& server, const Json& arguments) {
  const core::Outcome<QString> given = textMember(arguments, "page");
  if (!given.ok()) return ToolOutcome::fromError(given.error());
  const QString page = text::trimmed(given.value());
  if (page.isEmpty())
    return ToolOutcome::success(AppMcpToolResult::error(QStringLiteral("page required")));
  // None means that no page has this name; otherwise the label goes into the confirmation, so
  // "help" gives "已为用户打开帮助。".
  const std::optional<QString> label = server.openPage(page);
  if (!label)
    return ToolOutcome::success(AppMcpToolResult::error(QStringLiteral("unknown page: ") + page));
  return ToolOutcome::success(
      AppMcpToolResult::ok(QStringLiteral("已为用户打开") + *label + QStringLiteral("。")));
}

// The order here is the order in which tools/list reports the tools. Building the list reads
// appMcpPages(), so the first use of tools() also creates the page table.
QList<AppMcpTool> buildTools() {
  return {
      {QStringLiteral("yorb_local_search"), localSearchDescription(), localSearchSchema(),
       runLocalSearch},
      {QStringLiteral("yorb_open_chat"),
       QStringLiteral("打开指定会话的聊天页面，让用户直接进入与某个联系人或群的对话。"),
       openChatSchema(), runOpenChat},
      {QStringLiteral("yorb_open_page"), openPageDescription(), openPageSchema(), runOpenPage},
  };
}

// The handler stays out of the listing; only the name, description and schema are sent.
Json toolsListResult() {
  Json list = Json::array();
  for (const AppMcpTool& tool : AppMcpServer::tools()) {
    list.push_back(Json{{"name", utf8(tool.name)},
                        {"description", utf8(tool.description)},
                        {"inputSchema", tool.inputSchema}});
  }
  return Json{{"tools", std::move(list)}};
}

// The label needs fromUtf8 because it holds Chinese text; the name must stay within Latin-1.
AppMcpPage tabPage(const char* name, const char* label, core::HomeTab tab) {
  return {QString::fromLatin1(name), QString::fromUtf8(label), tab};
}

// The third member holds either a HomeTab or a route string, and openPage chooses the callback by
// which one it finds. The route must therefore be stored as a QString.
AppMcpPage routePage(const char* name, const char* label, const char* route) {
  return {QString::fromLatin1(name), QString::fromUtf8(label), QString::fromLatin1(route)};
}

} // namespace

const QList<AppMcpPage>& appMcpPages() {
  using core::HomeTab;
  // Names must be unique, since openPage stops at the first match. Initialisation of a local
  // static is thread-safe, and the returned reference stays valid until the program's static
  // objects are destroyed.
  static const QList<AppMcpPage> pages{
      tabPage("messages", "消息", HomeTab::conversations),
      tabPage("ai", "AI 列表", HomeTab::agents),
      tabPage("eggs_pond", "蛋池", HomeTab::eggsPond),
      tabPage("contacts", "联系人", HomeTab::contacts),
      tabPage("me", "我的", HomeTab::settings),
      routePage("ai_create", "创建 AI", "/agent/create"),
      routePage("ai_categories", "AI 分类管理", "/agent/categories"),
      routePage("friend_requests", "好友请求", "/friend-requests"),
      routePage("settings", "账号设置", "/settings"),
      routePage("notifications", "通知设置", "/settings/notifications"),
      routePage("agent_notifications", "AI 通知订阅", "/settings/agent-notifications"),
      routePage("privacy", "隐私设置", "/settings/privacy"),
      routePage("storage", "存储管理", "/settings/storage"),
      routePage("devices", "设备管理", "/settings/devices"),
      routePage("account", "账号信息", "/account-info"),
      routePage("change_password", "修改密码", "/change-password"),
      routePage("widget_sites", "Widget 站点", "/settings/widget-sites"),
      routePage("webhook", "Webhook 集成", "/settings/webhook-integrations"),
      routePage("help", "帮助", "/settings/help"),
      routePage("about", "关于", "/settings/about"),
  };
  return pages;
}

const QList<AppMcpTool>& AppMcpServer::tools() {
  // The list must not change after this, because findTool hands out pointers to its elements.
  static const QList<AppMcpTool> list = buildTools();
  return list;
}

const AppMcpTool* AppMcpServer::findTool(const QString& name) {
  // Surrounding space is forgiven, letter case is not: " yorb_open_chat " is found,
  // "Yorb_open_chat" is not.
  const QString wanted = text::trimmed(name);
  for (const AppMcpTool& tool : tools())
    if (tool.name == wanted) return &tool;
  return nullptr;
}

// There are three endings: a failure when a member has the wrong shape, which AppMcpFrames logs
// and drops; success without a value when no answer is due; and success with the reply to send. An
// absent method reads as empty text and ends in the "Method not found" reply.
core::Outcome<std::optional<Json>> AppMcpServer::handleRequest(const Json& message) const {
  using Reply = core::Outcome<std::optional<Json>>;
  if (!message.is_object()) return Reply::failure(QStringLiteral("frame must be an object"));
  const core::Outcome<QString> method = textMember(message, "method");
  if (!method.ok()) return Reply::fromError(method.error());
  const Json& id = json::field(message, "id");
  const QString& name = method.value();

  if (name == u"initialize") {
    return Reply::success(
        resultReply(id, Json{{"protocolVersion", kAppMcpProtocolVersion},
                             {"capabilities", {{"tools", Json::object()}}},
                             {"serverInfo", {{"name", "yorb-app-mcp"}, {"version", "1.0.0"}}}}));
  }
  if (name == u"tools/list") return Reply::success(resultReply(id, toolsListResult()));
  if (name == u"tools/call") {
    const core::Outcome<Json> params = objectMember(message, "params");
    if (!params.ok()) return Reply::fromError(params.error());
    const core::Outcome<QString> tool = textMember(params.value(), "name");
    if (!tool.ok()) return Reply::fromError(tool.error());
    const core::Outcome<Json> arguments = objectMember(params.value(), "arguments");
    if (!arguments.ok()) return Reply::fromError(arguments.error());
    // callTool turns its own failures into a result, so from here on the caller gets a reply even
    // when the tool is unknown.
    const AppMcpToolResult result = callTool(tool.value(), arguments.value());
    Json body{{"content", Json::array({Json{{"type", "text"}, {"text", utf8(result.text)}}})}};
    // The key is written only for errors; a successful body has "content" alone.
    if (result.isError) body["isError"] = true;
    return Reply::success(resultReply(id, std::move(body)));
  }
  // JSON-RPC notifications expect no response, so even an unknown one must not reach the error
  // reply below.
  if (name.startsWith(u"notifications/")) return Reply::success(std::nullopt);
  return Reply::success(errorReply(id, -32601, QStringLiteral("Method not found: ") + name));
}

// Folds an unknown tool, a failed handler and a handler's own error into one result type, with
// isError telling them from success.
AppMcpToolResult AppMcpServer::callTool(const QString& name, const Json& arguments) const {
  const AppMcpTool* tool = findTool(name);
  if (!tool) return AppMcpToolResult::error(QStringLiteral("unknown tool: ") + name);
  // The handlers are free functions, so they get this server to reach its navigation.
  const ToolOutcome outcome = tool->handler(*this, arguments);
  if (!outcome.ok())
    return AppMcpToolResult::error(QStringLiteral("execution_failed: ") + outcome.error().message);
  return outcome.value();
}

std::optional<QString> AppMcpServer::openPage(const QString& name) const {
  const QString wanted = text::trimmed(name);
  for (const AppMcpPage& page : appMcpPages()) {
    if (page.name != wanted) continue;
    // "me" holds a tab and goes to openHomeTab, while "settings" holds "/settings" and goes to
    // openRoute. Callbacks are optional, and one that is not set is passed over.
    if (const auto* tab = std::get_if<core::HomeTab>(&page.opens)) {
      if (navigation_.openHomeTab) navigation_.openHomeTab(*tab);
    } else if (navigation_.openRoute) {
      navigation_.openRoute(std::get<QString>(page.opens), QVariant());
    }
    return page.label;
  }
  return std::nullopt;
}

bool AppMcpServer::openChatById(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  // runOpenChat has already refused a blank id; this check covers direct callers.
  if (id.isEmpty()) return false;
  // A group the session list knows opens as a group; anything else as a private chat.
  std::optional<QString> type;
  // Without this callback, or when it returns none, the type falls back to "private" below.
  if (navigation_.sessionType) type = navigation_.sessionType(id);
  if (navigation_.openChatPage)
    navigation_.openChatPage(id, QString(), type.value_or(QStringLiteral("private")));
  return true;
}

// The keywords travel as a string list under the key "keywords", untrimmed and in the order given.
bool AppMcpServer::openLocalSearch(const QStringList& keywords) const {
  if (navigation_.openRoute) {
    navigation_.openRoute(QString::fromLatin1(kAppMcpLocalSearchRoute),
                          QVariantMap{{QStringLiteral("keywords"), keywords}});
  }
  return true;
}

} // namespace yorb::connector
