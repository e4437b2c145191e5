// What the chat page decides from state: who may revoke a message, the status line under an own
// bubble, the visitor banner, the group header, the quick-bind agent and one menu at a time.
#include "ChatTestSupport.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "chat/ChatMenuEntries.h"
#include "chat/ChatPageRules.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionListModel.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

// Covers the decisions behind the chat page's controls, mostly as tables in which a row sets the
// state and names the result. The inputs go in through the controller's setters, the session list
// or the agent service, and the answers are read from the controller or from the free functions in
// the chat namespace. The last two tests concern runOncePerKey, which holds a key while its action
// runs and turns away a second call with the same key.
class ChatPageRulesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // Adds the private session s1 without a nickname. Peer type 2 is an agent, which is what makes
  // the chat a private agent chat.
  void addSession(qint64 peerType, const QString& peerId) {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("private");
    s.peerId = peerId;
    s.peerType = peerType;
    f_->h.im->sessionList().append(s);
  }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    i18n::setTranslationTable({{"chat_group", "Group"},
                               {"chat_members", "members"},
                               {"chat_visitor_banner_site", "Site @value"},
                               {"chat_visitor_banner_visitor", "Visitor @value"},
                               {"chat_visitor_banner_page", "Page @value"}});
  }
  void cleanup() {
    f_.reset();
    // The table is shared by the process, so it is emptied again for the tests that follow.
    i18n::setTranslationTable({});
  }

  void canRevoke_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("flags"); // any of "sending", "failed", "streaming", "self"
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<qint64>("role");
    QTest::addColumn<bool>("can");
    QTest::newRow("own") << "private"
                         << "self" << qint64(1) << qint64(0) << true;
    QTest::newRow("own while sending") << "private"
                                       << "self sending" << qint64(1) << qint64(0) << false;
    // Role 3 is the group owner, who may revoke in general. The failed state still comes first and
    // forbids it.
    QTest::newRow("own failed") << "group"
                                << "self failed" << qint64(1) << qint64(3) << false;
    QTest::newRow("streaming") << "private"
                               << "streaming" << qint64(2) << qint64(0) << false;
    // In a private chat the agent's messages can be revoked as well as one's own; a person's
    // message in the next row cannot.
    QTest::newRow("the private agent peer's message") << "private"
                                                      << "" << qint64(2) << qint64(0) << true;
    QTest::newRow("a person's message in private") << "private"
                                                   << "" << qint64(1) << qint64(0) << false;
    QTest::newRow("group owner") << "group"
                                 << "" << qint64(1) << qint64(3) << true;
    // Role 2 is enough for the messages of others, while role 1 in the last row is not.
    QTest::newRow("group admin") << "group"
                                 << "" << qint64(2) << qint64(2) << true;
    QTest::newRow("group member on others") << "group"
                                            << "" << qint64(1) << qint64(1) << false;
  }
  void canRevoke() {
    QFETCH(QString, type);
    QFETCH(QString, flags);
    QFETCH(qint64, senderType);
    QFETCH(qint64, role);
    QFETCH(bool, can);
    chat::ChatController& c = f_->openAs(type);
    addSession(2, QStringLiteral("a7"));
    // The signed-in user's role is read from their own entry in the member list, so the row's role
    // has to be put there.
    c.setMembers({Json{{"member_id", "1001"}, {"member_type", 1}, {"role", role}}});
    im::MessageModel m;
    // The agent's id is padded here but not in the session, so the rule must trim it before
    // comparing it with the peer.
    m.senderId = senderType == 2 ? QStringLiteral(" a7 ") : QStringLiteral("42");
    m.senderType = senderType;
    // The flags are looked up as substrings, which works because none of the four words is
    // contained in another.
    QCOMPARE(c.canRevokeMessage(flags.contains("failed"), flags.contains("self"),
                                flags.contains("sending"), flags.contains("streaming"), m),
             can);
  }

  void statusLine_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("delivery"); // the delivery label, "" for none
    QTest::addColumn<bool>("deliveryFailure");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("error");
    QTest::newRow("sending") << "sending"
                             << "" << false << "chat_sending" << false;
    QTest::newRow("sending to the delegate") << "sending_delegate"
                                             << "" << false << "chat_sending_delegate" << false;
    // The word delegate says who handles the message, not how it went, so on its own it yields no
    // line.
    QTest::newRow("delegate alone is neither sending nor failed") << "delegate"
                                                                  << "" << false << "" << false;
    QTest::newRow("failed") << "failed"
                            << "" << false << "chat_send_failed" << true;
    QTest::newRow("failed delegate") << "failed_delegate"
                                     << "" << false << "chat_send_failed_delegate" << true;
    // The message itself was sent, and yet the line is an error with a retry, because the delivery
    // to the agent failed.
    QTest::newRow("delivered but timed out")
        << "success"
        << "chat_agent_delivery_timeout" << true << "chat_agent_delivery_timeout" << true;
    QTest::newRow("received") << "success"
                              << "chat_agent_delivery_received" << false
                              << "chat_agent_delivery_received" << false;
    QTest::newRow("nothing") << "success"
                             << "" << false << "" << false;
  }
  void statusLine() {
    QFETCH(QString, status);
    QFETCH(QString, delivery);
    QFETCH(bool, deliveryFailure);
    QFETCH(QString, key);
    QFETCH(bool, error);
    // The flags come from the start of the status, as with "sending_delegate", while the delegate
    // part is searched for anywhere in it.
    const bool sending = status.startsWith("sending");
    const bool failed = status.startsWith("failed");
    const std::optional<QString> label =
        delivery.isEmpty() ? std::nullopt : std::optional<QString>(delivery);
    // The fifth argument asks for a failure to be shown, which holds for a failed send as well as
    // for a failed delivery.
    const auto line = chat::bubbleStatusLine(sending, failed, status.contains("delegate"),
                                             deliveryFailure, deliveryFailure || failed, label);
    // With no line the result is compared as an empty key and as false below, where the && keeps
    // an absent line from being read.
    QCOMPARE(line ? line->key : QString(), key);
    QCOMPARE(line && line->error, error);
    QCOMPARE(line && line->retry, error); // every failure offers the retry
  }

  void visitorBanner_data() {
    QTest::addColumn<bool>("visitor");
    QTest::addColumn<QStringList>("info"); // site, name, e-mail, page
    QTest::addColumn<QString>("text");
    // The e-mail takes the visitor's place when there is no name, and the empty site and page
    // leave no separators behind.
    QTest::newRow("only the e-mail")
        << true << QStringList{"", "", "v@x.io", ""} << "Visitor v@x.io";
    QTest::newRow("the name wins over the e-mail")
        << true << QStringList{" Shop ", "Ann", "v@x.io", "https://x.io/p"}
        << "Site Shop  ·  Visitor Ann  ·  Page https://x.io/p";
    // Blanks and a tab count as empty, so the banner has no text although it is a visitor chat.
    QTest::newRow("all blank") << true << QStringList{" ", "", "\t", ""} << "";
    // The flag decides first: site and name are filled in, but an ordinary chat shows no banner.
    QTest::newRow("no visitor chat") << false << QStringList{"Shop", "Ann", "", ""} << "";
  }
  void visitorBanner() {
    QFETCH(bool, visitor);
    QFETCH(QStringList, info);
    QFETCH(QString, text);
    chat::ChatController& c = f_->open();
    // The four values go in by position, in the order given at the info column.
    c.setVisitorInfo(visitor, {{"site_name", info[0]},
                               {"visitor_name", info[1]},
                               {"visitor_email", info[2]},
                               {"last_page_url", info[3]}});
    QCOMPARE(chat::visitorBannerText(c.bindableIsVisitor().value(), c.visitorSiteName(),
                                     c.visitorName(), c.visitorEmail(), c.visitorLastPageUrl()),
             text);
  }

  void groupHeader() {
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    QCOMPARE(c.headerSubtitle(), QStringLiteral("Group"));
    // The count is set apart from the member list, which is still empty here. Until it is known
    // the subtitle is just "Group".
    c.setMemberCount(12);
    QCOMPARE(c.headerSubtitle(), QStringLiteral("12 members"));
    QCOMPARE(c.avatarColorKey(), QStringLiteral("s1"));
    QList<Json> members;
    // Eleven members, of which the one at index 3 has a blank id. It is skipped, so tile 3 shows
    // member 4, and the tiles stop at nine: 0, 1, 2 and 4 to 9.
    for (int i = 0; i < 11; ++i)
      members << Json{{"member_id", i == 3 ? " " : std::to_string(i)}, {"member_type", 1}};
    c.setMembers(members);
    const QList<core::SessionMember> tiles = c.headerAvatarMembers();
    QCOMPARE(tiles.size(), 9);
    QCOMPARE(tiles.at(3).memberId, QStringLiteral("4"));
  }

  // One member reads in the singular where the language has one; other counts keep the plural.
  void memberCountInEachLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("en one") << "en_US" << qint64(1) << "1 member";
    QTest::newRow("en two") << "en_US" << qint64(2) << "2 members";
    QTest::newRow("ru one") << "ru_RU" << qint64(1) << "1 участник";
    // Russian uses a different word form for five than for one, so a single plural suffix would
    // not do.
    QTest::newRow("ru five") << "ru_RU" << qint64(5) << "5 участников";
    QTest::newRow("de one") << "de_DE" << qint64(1) << "1 Mitglied";
    QTest::newRow("zh one") << "zh_CN" << qint64(1) << "1 位成员";
  }
  void memberCountInEachLanguage() {
    QFETCH(QString, locale);
    QFETCH(qint64, count);
    QFETCH(QString, text);
    // The shipped tables replace the short one from init, since the word forms under test are
    // those of the real translations.
    installShippedTranslations(locale);
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    c.setMemberCount(count);
    QCOMPARE(c.headerSubtitle(), text);
    // The header and the menu must word the count alike, so both are held against the same text.
    QCOMPARE(chat::chatMenuMembersLabel(count), text);
    installShippedTranslations(QStringLiteral("en_US"));
  }

  void privateHeader() {
    chat::ChatController& c = f_->open();
    // The session is not in the list yet, so nothing marks the chat as an agent's and the header
    // stays bare.
    QCOMPARE(c.headerSubtitle(), QString());
    QVERIFY(c.headerAvatarMembers().isEmpty());
    addSession(2, QStringLiteral("a7"));
    QVERIFY(c.isPrivateAgentChat());
    // An agent chat takes its colour from the agent, not from the session id as the group above
    // does.
    QCOMPARE(c.avatarColorKey(), QStringLiteral("agent:a7"));
  }

  void quickBindAgent_data() {
    QTest::addColumn<QString>("peerId");
    QTest::addColumn<QString>("clientType");
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QString>("agent");
    QTest::newRow("a coding client") << "a7"
                                     << "codex" << false << "a7";
    // The client type is trimmed and compared without regard to case, so " OpenClaw " and "HERMES"
    // are both recognised and get no quick bind.
    QTest::newRow("openclaw in blanks") << "a7"
                                        << " OpenClaw " << false << "";
    QTest::newRow("hermes in capitals") << "a7"
                                        << "HERMES" << false << "";
    QTest::newRow("no client type") << "a7"
                                    << "" << false << "";
    QTest::newRow("an agent only shared with me") << "a7"
                                                  << "codex" << true << "";
    // The id "0" stands for no peer, even though an agent with that id is put into the service
    // here.
    QTest::newRow("peer id 0") << "0"
                               << "codex" << false << "";
  }
  void quickBindAgent() {
    QFETCH(QString, peerId);
    QFETCH(QString, clientType);
    QFETCH(bool, shared);
    QFETCH(QString, agent);
    auto* agents = f_->h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent a;
    a.id = peerId;
    a.agentClientType = clientType;
    // The agent is put in one list or the other, so a shared agent is not also found among the
    // user's own.
    if (shared)
      agents->sharedAgents = QList<agents::Agent>{a};
    else
      agents->agents = QList<agents::Agent>{a};
    chat::ChatController& c = f_->open();
    addSession(2, peerId);
    QCOMPARE(c.quickBindAgentId(), agent);
  }

  void oneMenuAtATime() {
    // The menu stays open until the gate's name changes, so the test decides when it closes.
    auto gate = std::make_shared<QObject>();
    int opened = 0;
    auto menu = [&]() -> core::Task<void> {
      ++opened;
      co_await core::awaitSignal(gate.get(), &QObject::objectNameChanged);
    };
    // An empty optional means that the call has not finished, which keeps it apart from a finished
    // call that returned false.
    std::optional<bool> first;
    std::optional<bool> second;
    // The function is passed by value, so the coroutine's frame holds its own copy for as long as
    // the menu is open.
    [](std::function<core::Task<void>()> fn, std::optional<bool>* out) -> core::Task<void> {
      core::Task<bool> run = chat::runOncePerKey(QStringLiteral("chat_menu"), fn);
      *out = co_await run;
    }(menu, &first);
    [](std::function<core::Task<void>()> fn, std::optional<bool>* out) -> core::Task<void> {
      core::Task<bool> run = chat::runOncePerKey(QStringLiteral("chat_menu"), fn);
      *out = co_await run;
    }(menu, &second);
    // The second call is turned away at once, without waiting for the first, and its action is not
    // started. That is why the count below is 1.
    QCOMPARE(second, std::optional<bool>(false));
    QVERIFY(chat::isRunningForKey(QStringLiteral("chat_menu")));
    // The signal is sent because the name really changes, from empty to "closed"; setting the same
    // name would not send it.
    gate->setObjectName(QStringLiteral("closed"));
    QTRY_COMPARE_WITH_TIMEOUT(first, std::optional<bool>(true), 1000);
    QCOMPARE(opened, 1);
    QVERIFY(!chat::isRunningForKey(QStringLiteral("chat_menu")));
  }

  // An action that fails still frees its key, so the menu opens again afterwards.
  void aFailedMenuFreesItsKey() {
    int opened = 0;
    auto failing = [&]() -> core::Task<void> {
      ++opened;
      throw std::runtime_error("sheet failed");
      // Not reached, but needed: the co_return makes the lambda a coroutine, so the exception ends
      // up in its task instead of leaving the call directly.
      co_return;
    };
    LogCapture logs;
    // True means that the action was run, not that it succeeded. The exception does not come out
    // of runOncePerKey.
    QVERIFY(finish(chat::runOncePerKey(QStringLiteral("chat_message_menu"), failing)));
    QVERIFY(!chat::isRunningForKey(QStringLiteral("chat_message_menu")));
    QVERIFY(finish(chat::runOncePerKey(QStringLiteral("chat_message_menu"), failing)));
    // The second call got through as well. Had the failure kept the key, it would have been turned
    // away and the count would be 1.
    QCOMPARE(opened, 2);
  }
};

YORB_TEST(ChatPageRulesTest)
#include "ChatPageRulesTest.moc"
