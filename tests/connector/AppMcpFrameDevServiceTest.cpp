// The MCP server's frames over a real loopback socket to the local service stand-in: requests
// injected as the service tunnels them, the replies read back from what the service received.
// Alice signs in as in the application (REST, her store, the session sync), so the chat service's
// session list is the live one.
#include "DevService.h"
#include "LoopbackChat.h"
#include "TestRegistry.h"

#include "connector/mcp/AppMcpFrames.h"
#include "startup/ChatServiceWiring.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::connector::AppMcpNavigation;
using Json = nlohmann::json;

namespace {

Json mcpFrame(const Json& sessionId, const Json& frame) {
  Json payload = Json::object();
  if (!sessionId.is_null()) payload["mcp_session_id"] = sessionId;
  if (!frame.is_null()) payload["frame"] = frame;
  return Json{{"cmd", "mcp_frame"}, {"seq", 1}, {"payload", payload}};
}

Json request(int id, const char* method, const Json& params = nullptr) {
  Json r{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) r["params"] = params;
  return r;
}

Json openPage(int id, const char* page) {
  return request(id, "tools/call",
                 Json{{"name", "yorb_open_page"}, {"arguments", {{"page", page}}}});
}

} // namespace

class AppMcpFrameDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  yorb::im::ImService* im_ = nullptr;
  QStringList navigation_;

  // Signs alice in and connects; with `authenticated`, waits until the socket is.
  void connectAlice(bool authenticated = true) {
    im_ = chat_.putChatService();
    // The application's own navigation, with what it would do on screen recorded instead.
    AppMcpNavigation n = yorb::startup::appMcpNavigation(*im_);
    n.openHomeTab = [this](yorb::core::HomeTab tab) {
      navigation_ << QStringLiteral("tab:") + yorb::core::enumName(tab);
    };
    n.openRoute = [this](const QString& route, const QVariant& arguments) {
      navigation_
          << QStringLiteral("route:") + route + u' ' +
                 arguments.toMap().value(QStringLiteral("keywords")).toStringList().join(u'|');
    };
    n.openChatPage = [this](const QString& id, const QString&, const QString& type) {
      navigation_ << QStringLiteral("chat:") + id + u'|' + type;
    };
    yorb::connector::setAppMcpNavigation(*im_, n);
    if (authenticated) {
      QVERIFY(chat_.signInAndConnect());
    } else {
      QVERIFY(chat_.signIn());
      im_->reconnectIfConfigured();
    }
  }

  // The mcp_frame replies the service received, once there are `count` of them.
  std::vector<Json> replies(size_t count) {
    chat_.runUntil(
        [&] { return svc_->receivedFrames(QStringLiteral("mcp_frame")).size() >= count; });
    std::vector<Json> out;
    for (const Json& entry : svc_->receivedFrames(QStringLiteral("mcp_frame")))
      out.push_back(entry["frame"]);
    return out;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    navigation_.clear();
    // Alice is in one group besides her chat with Bob.
    const QByteArray seed = DevService::seedWithSession(Json{{"session_id", "g_team"},
                                                             {"type", "group"},
                                                             {"title", "Team"},
                                                             {"updated_at", 1766300000000}});
    QVERIFY2(chat_.start(seed), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    chat_.addSessionService();
  }

  void cleanup() { chat_.stop(); }

  void answersEachRequestWithItsSessionId() {
    connectAlice();
    const QString alice = DevService::alice().id;
    QCOMPARE(svc_->injectFrame(mcpFrame("m-1", request(7, "initialize")), alice), 1);
    QCOMPARE(svc_->injectFrame(mcpFrame("m-1", request(8, "tools/list")), alice), 1);
    const Json search{{"name", "yorb_local_search"}, {"arguments", {{"keywords", {" ", "a b"}}}}};
    QCOMPARE(svc_->injectFrame(mcpFrame("m-2", request(9, "tools/call", search)), alice), 1);
    QVERIFY(
        chat_.runUntil([this] { return im_->findSession(QStringLiteral("g_team")).has_value(); }));
    for (const char* id : {"g_team", "s_unknown"}) {
      const Json chat{{"name", "yorb_open_chat"}, {"arguments", {{"session_id", id}}}};
      QCOMPARE(svc_->injectFrame(mcpFrame("m-2", request(10, "tools/call", chat)), alice), 1);
    }
    QCOMPARE(svc_->injectFrame(mcpFrame("m-2", openPage(11, " me ")), alice), 1);

    const std::vector<Json> out = replies(6);
    QCOMPARE(out.size(), size_t(6));
    for (const Json& frame : out) {
      QCOMPARE(frame["cmd"], Json("mcp_frame"));
      QVERIFY(frame["seq"].is_number_integer());
    }
    QCOMPARE(out[0]["payload"]["mcp_session_id"], Json("m-1"));
    QCOMPARE(out[0]["payload"]["frame"]["id"], Json(7));
    QCOMPARE(out[0]["payload"]["frame"]["result"]["protocolVersion"], Json("2024-11-05"));
    QCOMPARE(out[1]["payload"]["frame"]["result"]["tools"].size(), size_t(3));
    QCOMPARE(out[2]["payload"]["mcp_session_id"], Json("m-2"));
    QCOMPARE(out[2]["payload"]["frame"]["result"]["content"][0]["text"],
             Json("已为用户打开本地搜索结果页，关键词：a b"));
    QCOMPARE(out[3]["payload"]["frame"]["result"]["content"][0]["text"],
             Json("已为用户打开会话页面。"));
    QCOMPARE(out[5]["payload"]["frame"]["id"], Json(11));
    QCOMPARE(out[5]["payload"]["frame"]["result"]["content"][0]["text"],
             Json("已为用户打开我的。"));
    // A group of the session list opens as a group; a session it does not know as private.
    QCOMPARE(navigation_, (QStringList{"route:/local-search a b", "chat:g_team|group",
                                       "chat:s_unknown|private", "tab:settings"}));
  }

  // Frames that are dropped get no reply and do not hold up the lane: the request after them is
  // answered, and it is the only answer.
  void dropsMalformedFramesAndNotifications() {
    connectAlice();
    const QString alice = DevService::alice().id;
    const Json init = request(1, "initialize");
    const Json dropped[] = {
        mcpFrame(nullptr, init),
        mcpFrame("", init),
        mcpFrame(5, init),
        mcpFrame("m", Json::array({init})),
        mcpFrame("m", "not a frame"),
        mcpFrame("m", Json{{"id", 2}, {"method", 3}}),
        mcpFrame("m", request(3, "tools/call", Json{{"name", Json::array()}})),
        mcpFrame("m", Json{{"method", "notifications/initialized"}}),
        Json{{"cmd", "mcp_frame"}, {"seq", 1}, {"payload", "text"}},
    };
    for (const Json& frame : dropped)
      QCOMPARE(svc_->injectFrame(frame, alice), 1);
    QCOMPARE(svc_->injectFrame(mcpFrame("last", request(4, "ping")), alice), 1);

    const std::vector<Json> out = replies(1);
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(out[0]["payload"],
             (Json{{"mcp_session_id", "last"},
                   {"frame",
                    {{"jsonrpc", "2.0"},
                     {"id", 4},
                     {"error", {{"code", -32601}, {"message", "Method not found: ping"}}}}}}));
    QVERIFY(im_->isAuthenticated());
  }

  // Before the service has accepted the socket's auth a tool still runs, but its reply is not
  // sent: once the socket is authenticated, the next request's reply is the only one the service
  // received on it.
  void sendsNothingWhileUnauthenticated() {
    QVERIFY(svc_->holdSocketCommand(QStringLiteral("auth")));
    connectAlice(false);
    QVERIFY(chat_.runUntil(
        [this] { return svc_->receivedFrames(QStringLiteral("auth")).size() == 1; }));
    QVERIFY(im_->isConnected());
    const int connection = svc_->receivedFrames(QStringLiteral("auth"))[0]["connection"];
    const auto injected = svc_->request(
        "POST", QStringLiteral("/_control/socket/inject"),
        Json{{"connection", connection}, {"frame", mcpFrame("early", openPage(1, "ai"))}});
    QVERIFY(injected.ok());
    QCOMPARE(injected.data()["delivered"], Json(1));
    QVERIFY(chat_.runUntil([this] { return !navigation_.isEmpty(); }));
    QCOMPARE(navigation_, QStringList{"tab:agents"});
    QVERIFY(!im_->isAuthenticated());

    QVERIFY(svc_->holdSocketCommand(QStringLiteral("auth"), false));
    QCOMPARE(svc_->injectFrame(mcpFrame("later", openPage(2, "contacts")), DevService::alice().id),
             1);
    const std::vector<Json> out = replies(1);
    QCOMPARE(out.size(), size_t(1));
    QCOMPARE(out[0]["payload"]["mcp_session_id"], Json("later"));
    QCOMPARE(navigation_, (QStringList{"tab:agents", "tab:contacts"}));
  }
};

YORB_TEST(AppMcpFrameDevServiceTest)
#include "AppMcpFrameDevServiceTest.moc"
