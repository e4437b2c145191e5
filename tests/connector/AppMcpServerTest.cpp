// The in-app MCP server without a socket: JSON-RPC messages in, replies and the navigation the
// tools started out.
#include "TestRegistry.h"

#include "connector/mcp/AppMcpServer.h"
#include "startup/ui/AppRoutes.h"

#include <QtTest/QtTest>

using yorb::connector::AppMcpNavigation;
using yorb::connector::AppMcpServer;
using yorb::core::HomeTab;
using Json = nlohmann::json;

// The Json columns of the data table below are carried in metatype storage by QTest, so the type
// has to be declared before addColumn<Json> and QFETCH use it.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Records what the tools did on screen, one line per call.
struct RecordedNavigation {
  // One entry per navigation callback, in call order, with a prefix of tab:, route: or chat: that
  // tells which callback ran. A session type lookup leaves no entry.
  QStringList calls;
  // Session id to session type, for the sessions the tools are to find. An id that is absent here
  // is an unknown session.
  QHash<QString, QString> knownTypes;

  // The callbacks capture this, so the record must stay in place and outlive the server that holds
  // them. Both tests that use it declare it before the server for that reason.
  AppMcpNavigation navigation() {
    AppMcpNavigation n;
    n.openHomeTab = [this](HomeTab tab) {
      calls << QStringLiteral("tab:") + yorb::core::enumName(tab);
    };
    n.openRoute = [this](const QString& route, const QVariant& arguments) {
      QString line = QStringLiteral("route:") + route;
      const QVariant keywords = arguments.toMap().value(QStringLiteral("keywords"));
      // Keywords are added only when the route was opened with them, so a plain page leaves just
      // "route:" and its name, which everyPageOpensSomething can look up as it is. The bar between
      // keywords keeps their blanks and borders visible: "3" and " x " become "3| x ".
      if (keywords.isValid())
        line += QStringLiteral(" keywords=") + keywords.toStringList().join(u'|');
      calls << line;
    };
    n.openChatPage = [this](const QString& id, const QString& title, const QString& type) {
      calls << QStringLiteral("chat:%1|%2|%3").arg(id, title, type);
    };
    n.sessionType = [this](const QString& id) -> std::optional<QString> {
      // An unknown session is told apart from a known one with an empty type, which a plain
      // QString could not do.
      if (!knownTypes.contains(id)) return std::nullopt;
      return knownTypes.value(id);
    };
    return n;
  }
};

Json call(const Json& params, const Json& id = 1) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}};
}

Json tool(const char* name, const Json& arguments) {
  return call(Json{{"name", name}, {"arguments", arguments}});
}

// The isError member is present on failures only. Replies are compared as whole texts, so a
// success that carried isError as false would not match.
Json textResult(const std::string& text, bool isError = false) {
  Json r{{"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
  if (isError) r["isError"] = true;
  return r;
}

Json reply(const Json& id, const Json& result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

const Json kInitialized{{"protocolVersion", "2024-11-05"},
                        {"capabilities", {{"tools", Json::object()}}},
                        {"serverInfo", {{"name", "yorb-app-mcp"}, {"version", "1.0.0"}}}};

} // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class AppMcpServerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A reply (null for none, the string "drop" for a message that is dropped as unreadable) and
  // the navigation the message started.
  void answersMessages_data() {
    QTest::addColumn<Json>("message");
    QTest::addColumn<Json>("expected");
    QTest::addColumn<QStringList>("navigation");
    const QStringList none;

    QTest::newRow("initialize keeps the id")
        << Json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "initialize"}} << reply(7, kInitialized)
        << none;
    // This message has neither an id nor a jsonrpc member and is still answered, with the id set
    // to null.
    QTest::newRow("no id answers with null")
        << Json{{"method", "initialize"}} << reply(nullptr, kInitialized) << none;
    // The id 2 does not turn this into a request: the method alone decides that nothing is sent
    // back.
    QTest::newRow("notifications get no reply")
        << Json{{"id", 2}, {"method", "notifications/cancelled"}} << Json() << none;
    QTest::newRow("initialized notification")
        << Json{{"method", "notifications/initialized"}} << Json() << none;
    QTest::newRow("unknown method")
        << Json{{"id", "p"}, {"method", "ping"}}
        << Json{{"jsonrpc", "2.0"},
                {"id", "p"},
                {"error", {{"code", -32601}, {"message", "Method not found: ping"}}}}
        << none;
    QTest::newRow("methods match exactly")
        << Json{{"id", 3}, {"method", "Initialize"}}
        << Json{{"jsonrpc", "2.0"},
                {"id", 3},
                {"error", {{"code", -32601}, {"message", "Method not found: Initialize"}}}}
        << none;
    // A missing params member reads as an empty tool name, so nothing follows the colon. The
    // failure is a tool result with isError, unlike an unknown method, which gives a JSON-RPC
    // error.
    QTest::newRow("call without params") << Json{{"id", 4}, {"method", "tools/call"}}
                                         << reply(4, textResult("unknown tool: ", true)) << none;
    // Of the two blanks after the colon one belongs to the message and one to the name. The
    // trimmed form serves the lookup, as the next row shows, while the error quotes the name as it
    // came.
    QTest::newRow("unknown tool keeps its blanks")
        << call(Json{{"name", " nope "}}) << reply(1, textResult("unknown tool:  nope ", true))
        << none;
    QTest::newRow("tool name is trimmed")
        << call(Json{{"name", " yorb_open_page "}, {"arguments", {{"page", "contacts"}}}})
        << reply(1, textResult("已为用户打开联系人。")) << QStringList{"tab:contacts"};

    // The blank entry is dropped, while "a b" stays a single keyword with its inner blank.
    QTest::newRow("search keeps non-blank keywords")
        << tool("yorb_local_search", {{"keywords", {" ", "a b"}}})
        << reply(1, textResult("已为用户打开本地搜索结果页，关键词：a b"))
        << QStringList{"route:/local-search keywords=a b"};
    // The number 3 becomes "3" and " x " keeps its outer blanks. The reply joins the two with a
    // blank, hence the two blanks in "3  x ".
    QTest::newRow("search keywords in text form")
        << tool("yorb_local_search", {{"keywords", {3, " x "}}})
        << reply(1, textResult("已为用户打开本地搜索结果页，关键词：3  x "))
        << QStringList{"route:/local-search keywords=3| x "};
    QTest::newRow("search with no keywords")
        << tool("yorb_local_search", {{"keywords", Json::array()}})
        << reply(1, textResult("keywords required", true)) << none;
    // A bare text is not taken as a list of one keyword.
    QTest::newRow("search keywords not an array")
        << tool("yorb_local_search", {{"keywords", "a"}})
        << reply(1, textResult("keywords required", true)) << none;

    QTest::newRow("page names are case-sensitive")
        << tool("yorb_open_page", {{"page", "Settings"}})
        << reply(1, textResult("unknown page: Settings", true)) << none;
    QTest::newRow("me opens the settings tab")
        << tool("yorb_open_page", {{"page", " me "}}) << reply(1, textResult("已为用户打开我的。"))
        << QStringList{"tab:settings"};
    QTest::newRow("route page") << tool("yorb_open_page", {{"page", "webhook"}})
                                << reply(1, textResult("已为用户打开Webhook 集成。"))
                                << QStringList{"route:/settings/webhook-integrations"};
    QTest::newRow("blank page") << tool("yorb_open_page", {{"page", "  "}})
                                << reply(1, textResult("page required", true)) << none;
    // A wrong type inside the arguments is a failure of the tool and still gets a reply. A wrong
    // type in the parts around them drops the whole message, as the last rows of this table show.
    QTest::newRow("page not text")
        << tool("yorb_open_page", {{"page", 5}})
        << reply(1, textResult("execution_failed: page must be text, got integer", true)) << none;

    // The id is trimmed, the title stays empty between the two bars, and the type falls back to
    // private because the lookup finds no session.
    QTest::newRow("unknown session opens as private")
        << tool("yorb_open_chat", {{"session_id", " s_new "}})
        << reply(1, textResult("已为用户打开会话页面。")) << QStringList{"chat:s_new||private"};
    QTest::newRow("known group opens as a group")
        << tool("yorb_open_chat", {{"session_id", "g_team"}})
        << reply(1, textResult("已为用户打开会话页面。")) << QStringList{"chat:g_team||group"};
    QTest::newRow("no session id") << tool("yorb_open_chat", Json::object())
                                   << reply(1, textResult("session_id required", true)) << none;
    QTest::newRow("session id not text")
        << tool("yorb_open_chat", {{"session_id", 12}})
        << reply(1, textResult("execution_failed: session_id must be text, got integer", true))
        << none;

    QTest::newRow("method not text") << Json{{"id", 1}, {"method", 5}} << Json("drop") << none;
    QTest::newRow("params not an object") << call("x") << Json("drop") << none;
    QTest::newRow("tool name not text") << call(Json{{"name", 3}}) << Json("drop") << none;
    // An array is refused even when it is empty; it does not count as a call without arguments.
    QTest::newRow("arguments not an object")
        << call(Json{{"name", "yorb_open_page"}, {"arguments", Json::array()}}) << Json("drop")
        << none;
    // The request inside the array would be valid by itself, so it is the array form that is
    // refused.
    QTest::newRow("batch") << Json::array({Json{{"id", 1}, {"method", "initialize"}}})
                           << Json("drop") << none;
  }

  void answersMessages() {
    QFETCH(Json, message);
    QFETCH(Json, expected);
    QFETCH(QStringList, navigation);
    RecordedNavigation recorded;
    recorded.knownTypes.insert(QStringLiteral("g_team"), QStringLiteral("group"));
    const AppMcpServer server(recorded.navigation());

    // The answer has two layers: ok() tells whether the message could be read, and the optional
    // inside tells whether there is a reply to send.
    const auto answer = server.handleRequest(message);
    if (expected == Json("drop")) {
      QVERIFY(!answer.ok());
    } else {
      QVERIFY2(answer.ok(), qPrintable(answer.error().message));
      // A missing reply becomes null, the value the tables use for none. Json objects keep their
      // members sorted by key, so the order in which the expected object was written does not
      // matter.
      QCOMPARE(answer.value().value_or(Json()).dump(), expected.dump());
    }
    // Checked after failed and dropped messages as well: these must not have moved the screen.
    QCOMPARE(recorded.calls, navigation);
  }

  void listsTheThreeToolsWithTheirSchemas() {
    // Listing the tools calls no navigation, so a server without callbacks is enough.
    const AppMcpServer server;
    const auto answer = server.handleRequest(Json{{"id", 9}, {"method", "tools/list"}});
    // Both layers are checked before the next line looks into them. The tools reference points
    // into the answer, which therefore has to live until the end of the test.
    QVERIFY(answer.ok() && answer.value());
    const Json& tools = (*answer.value())["result"]["tools"];
    QCOMPARE(tools.size(), size_t(3));
    QCOMPARE(tools[0]["name"], Json("yorb_local_search"));
    QCOMPARE(tools[1]["name"], Json("yorb_open_chat"));
    QCOMPARE(tools[2]["name"], Json("yorb_open_page"));

    const std::string search = tools[0]["description"];
    QCOMPARE(QString::fromStdString(search).split(u'\n').size(), 6);
    QCOMPARE(tools[0]["inputSchema"]["required"], Json::array({"keywords"}));
    QCOMPARE(tools[0]["inputSchema"]["properties"]["keywords"]["minItems"], Json(1));
    QCOMPARE(tools[1]["inputSchema"]["required"], Json::array({"session_id"}));

    // The page tool lists every page of the table, in its order, in its enum and description.
    const Json& pageEnum = tools[2]["inputSchema"]["properties"]["page"]["enum"];
    // A page added to the table changes this number and the count of targets in
    // everyPageOpensSomething.
    QCOMPARE(pageEnum.size(), size_t(20));
    QCOMPARE(pageEnum.front(), Json("messages"));
    QCOMPARE(pageEnum.back(), Json("about"));
    const QString pages = QString::fromStdString(tools[2]["description"].get<std::string>());
    QVERIFY(pages.contains(QStringLiteral("（名称(用途)）：messages(消息) ai(AI 列表) eggs_pond")));
    QVERIFY(pages.endsWith(QStringLiteral(" help(帮助) about(关于)。")));
  }

  // Every page of the table reaches a screen of its own: a home tab or a route the application
  // has.
  void everyPageOpensSomething() {
    RecordedNavigation recorded;
    const AppMcpServer server(recorded.navigation());
    // Stored with the same prefix the record uses, so a recorded line can be looked up without
    // cutting it apart.
    QSet<QString> routes;
    for (const auto& d : yorb::startup::appRoutes())
      routes.insert(QStringLiteral("route:") + d.name);
    QSet<QString> targets;
    for (const auto& page : yorb::connector::appMcpPages()) {
      // Emptied for each page, so that the count of one below belongs to this page alone.
      recorded.calls.clear();
      QCOMPARE(server.openPage(page.name), std::optional<QString>(page.label));
      QCOMPARE(recorded.calls.size(), 1);
      const QString target = recorded.calls.front();
      QVERIFY2(target.startsWith(u"tab:") || routes.contains(target), qPrintable(target));
      targets.insert(target);
    }
    // A set keeps equal targets once, so two pages leading to the same screen would leave 19 here.
    QCOMPARE(targets.size(), 20);
  }
};

YORB_TEST(AppMcpServerTest)
#include "AppMcpServerTest.moc"
