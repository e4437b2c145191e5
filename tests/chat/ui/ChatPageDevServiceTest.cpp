// The chat page against the local service stand-in, as a new user meets it: alice signs in over
// REST, the chat socket connects on loopback, she opens her chat with an agent and sees its
// history in rich bubbles, sends one and sees its delivery state, then scrolls
// back and the older page arrives above.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/MessageBubbleBody.h"
#include "chat/ui/MessageContentViews.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"
#include "richtext/ui/ChatMarkdownView.h"
#include "store/LocalDb.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace yorb;
using namespace yorb::test;

namespace {

constexpr int kHistory = 400;
constexpr int kLongHistory = 600;
constexpr int kLongFirstId = 20000;

// alice's chat with the agent "a_writer" (bob's, shared with her): 400 messages.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  Json messages = Json::array();
  for (int i = 0; i < kHistory; ++i) {
    const bool mine = i % 2 == 0;
    Json m{{"msg_id", std::to_string(7000 + i)},
           {"session_id", "s_writer"},
           {"sender_id", mine ? "1001" : "a_writer"},
           {"sender_type", mine ? 1 : 2},
           {"msg_type", 1},
           {"content", mine ? "Question " + std::to_string(i)
                            : "**Answer " + std::to_string(i) + "**\n\n- first\n- second"},
           {"created_at", 1766200000000 + qint64(i) * 60000}};
    messages.push_back(m);
  }
  for (Json& account : doc["accounts"]) {
    if (account["id"] == "1002")
      account["agents"] = Json::array(
          {Json{{"id", "a_writer"}, {"agent_name", "Writer"}, {"shared_with", {"1001"}}}});
    if (account["id"] != "1001") continue;
    account["sessions"].push_back(Json{{"session_id", "s_writer"},
                                       {"type", "private"},
                                       {"peer_id", "a_writer"},
                                       {"peer_type", 2},
                                       {"peer_nickname", "Writer"},
                                       {"updated_at", 1766200000000 + kHistory * 60000},
                                       {"messages", messages}});
    // Never opened before its test: nothing of it is stored.
    account["sessions"].push_back(
        Json{{"session_id", "s_notes"},
             {"type", "private"},
             {"peer_id", "1002"},
             {"peer_type", 1},
             {"peer_nickname", "Bob"},
             {"updated_at", 1766150000000},
             {"messages", Json::array({Json{{"msg_id", "6900"},
                                            {"session_id", "s_notes"},
                                            {"sender_id", "1002"},
                                            {"sender_type", 1},
                                            {"msg_type", 1},
                                            {"content", "The notes are in the shared folder."},
                                            {"created_at", 1766150000000}}})}});
    // A chat with Bob of 600 short notes, the first of them kLongFirstId.
    Json notes = Json::array();
    for (int i = 0; i < kLongHistory; ++i)
      notes.push_back(Json{{"msg_id", std::to_string(kLongFirstId + i)},
                           {"session_id", "s_long"},
                           {"sender_id", i % 2 == 0 ? "1001" : "1002"},
                           {"sender_type", 1},
                           {"msg_type", 1},
                           {"content", "Note " + std::to_string(i)},
                           {"created_at", 1766000000000 + qint64(i) * 1000}});
    account["sessions"].push_back(Json{{"session_id", "s_long"},
                                       {"type", "private"},
                                       {"peer_id", "1002"},
                                       {"peer_type", 1},
                                       {"peer_nickname", "Bob"},
                                       {"updated_at", 1766000000000 + kLongHistory * 1000},
                                       {"messages", std::move(notes)}});
    account["sessions"].push_back(Json{{"session_id", "s_quiet"},
                                       {"type", "private"},
                                       {"peer_id", "1002"},
                                       {"peer_type", 1},
                                       {"peer_nickname", "Bob"},
                                       {"updated_at", 1766100000000}});
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class ChatPageDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  auth::AuthService* auth_ = nullptr;
  im::ImService* im_ = nullptr;

private:
  // The chat route's controller, as the conversation list opens it.
  std::unique_ptr<chat::ChatController> openChatRoute(core::RouteInstance& route,
                                                      QVariantMap arguments) {
    route.name = route.path = QStringLiteral("/chat");
    route.arguments = std::move(arguments);
    chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route;
    auto controller = std::make_unique<chat::ChatController>(std::move(env));
    controller->onInit();
    controller->onReady();
    return controller;
  }

  // Alice signed in and connected, with the route of her long chat with Bob opened.
  bool openLongChat(core::RouteInstance& route, std::unique_ptr<chat::ChatController>& opened) {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    if (!login || !login->success) return false;
    im_->reconnectIfConfigured();
    if (!QTest::qWaitFor([&] { return im_->isAuthenticated(); }, 10000) ||
        !QTest::qWaitFor([&] { return im_->findSession(QStringLiteral("s_long")).has_value(); },
                         10000))
      return false;
    opened = openChatRoute(
        route, QVariantMap{{"session_id", "s_long"}, {"title", "Bob"}, {"type", "private"}});
    return true;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(seed()), qPrintable(chat_.error()));
    i18n::setTranslationTable({{"chat_sending", "Sending"}});
    svc_ = chat_.service.get();
    auth_ = chat_.auth;
    chat_.addSessionService();
    chat_.registry->put(new agents::AgentService)->bindAuth(chat_.binder());
    // The chat service on real time: the page's timers and the socket run as in the application.
    im::ImService::Environment env = chat_.chatEnvironment();
    env.scheduler = nullptr;
    im_ = chat_.registry->put(new im::ImService(std::move(env)));
    chat_.im = im_;
  }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
    i18n::setTranslationTable({});
  }

  void openAChatSeeItsHistoryAndScrollBack() {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    im_->reconnectIfConfigured();
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_writer")).has_value(), 10000);

    // The chat route's controller, as the conversation list opens it.
    core::RouteInstance route;
    const auto opened = openChatRoute(
        route, QVariantMap{{"session_id", "s_writer"}, {"title", "Writer"}, {"type", "private"}});
    chat::ChatController& controller = *opened;
    chat::ChatPage page(controller);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chat::ChatMessageListView* list = page.messageList();

    // The newest page arrives and shows in bubbles, pinned to the bottom.
    QTRY_VERIFY_WITH_TIMEOUT(controller.messageView().size() >= 20, 10000);
    const qsizetype firstPage = controller.messageView().size();
    QVERIFY(firstPage < kHistory);
    const auto& view = controller.messageView().messages;
    QCOMPARE(view.value(view.size() - 1).msgId, QString::number(7000 + kHistory - 1));
    QTRY_VERIFY(list->bodyAt(int(firstPage) - 1));
    // The agent's replies carry its name.
    QTRY_COMPARE_WITH_TIMEOUT(list->senderNameAt(int(firstPage) - 1), QStringLiteral("Writer"),
                              10000);
    QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    // The agent holds its answer back well past this test, so her message stays the newest row
    // however slowly the machine runs.
    svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                  Json{{"delay_ms", 60000}});
    // A message whose acknowledgement has not come back shows as sending under her bubble.
    svc_->request("POST", QStringLiteral("/_control/messages/send_script"),
                  Json{{"mode", "drop_ack"}, {"count", 1}});
    QVERIFY(finish(im_->sendMessage(QStringLiteral("One more thing"), QStringLiteral("s_writer"))));
    // The view is rebuilt as rows arrive: the row is looked up each time.
    auto rowOf = [&](const QString& content) {
      const auto& messages = controller.messageView().messages;
      for (qsizetype i = messages.size() - 1; i >= 0; --i)
        if (messages.at(i).content == content) return int(i);
      return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("One more thing")) >= 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(list->statusTextAt(rowOf(QStringLiteral("One more thing"))),
                              QStringLiteral("Sending"), 5000);
    const int mine = rowOf(QStringLiteral("One more thing"));
    QCOMPARE(mine, int(controller.messageView().size()) - 1);
    QVERIFY(list->bodyAt(mine));
    QTRY_COMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    // An agent's bubble has no status line.
    QCOMPARE(controller.messageView().messages.value(mine - 1).senderId,
             QStringLiteral("a_writer"));
    QCOMPARE(list->statusTextAt(mine - 1), QString());
    // Her message stays the newest row; the service's copy may have taken its stub's place by then
    // (its acknowledgement was dropped), so it is known by its text.
    const QString newest = controller.messageView().messages.value(mine).content;

    // Scrolling back to the top with the wheel makes the viewport ask for the older page, which
    // lands right above the oldest message shown, without pulling the view down to the bottom.
    const QString oldest = view.value(0).msgId;
    const auto rowOfId = [&](const QString& id) {
      const auto& messages = controller.messageView().messages;
      for (qsizetype i = 0; i < messages.size(); ++i)
        if (messages.at(i).msgId == id) return int(i);
      return -1;
    };
    // The reader keeps turning the wheel until the older messages show.
    QTRY_VERIFY_WITH_TIMEOUT(rowOfId(oldest) > 0 || !wheelAsUser(list->viewport(), 1200), 10000);
    QVERIFY(rowOfId(oldest) > 0);
    QCOMPARE(view.value(rowOfId(oldest) - 1).msgId, QString::number(oldest.toInt() - 1));
    QCOMPARE(view.value(view.size() - 1).content, newest);
    QVERIFY(list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum());
    controller.onClose();
  }

  // An older page asked for with the list at its very top lands with the list still there, so a
  // wheel moves nothing from then on: each turn still asks for the next page.
  void aWheelAtTheVeryTopStillLoadsOlderPages() {
    core::RouteInstance route;
    std::unique_ptr<chat::ChatController> opened;
    QVERIFY(openLongChat(route, opened));
    chat::ChatController& controller = *opened;
    chat::ChatPage page(controller);
    // A short list, so that the thumb's steps to the top pass no row close enough to the top
    // to ask for its page on the way: the list arrives at its very top with the page unasked.
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chat::ChatMessageListView* list = page.messageList();
    QScrollBar* bar = list->verticalScrollBar();
    // The service's first page (100) is in, so no row lands above the reader unasked.
    QTRY_VERIFY_WITH_TIMEOUT(controller.messageView().size() >= 100, 10000);
    QTRY_COMPARE(bar->value(), bar->maximum());
    const auto& view = controller.messageView().messages;
    const auto idle = [&] { return !controller.bindableLoadingOlder().value(); };

    // The scroll bar's thumb dragged to the top, again while a page that landed moved it off.
    const auto reachTop = [&] {
      for (int drag = 0; drag < 20 && !(idle() && bar->value() == 0); ++drag) {
        QStyleOptionSlider thumb;
        thumb.initFrom(bar);
        thumb.orientation = Qt::Vertical;
        thumb.minimum = bar->minimum();
        thumb.maximum = bar->maximum();
        thumb.sliderPosition = thumb.sliderValue = bar->value();
        thumb.singleStep = bar->singleStep();
        thumb.pageStep = bar->pageStep();
        const QRect knob = bar->style()->subControlRect(QStyle::CC_ScrollBar, &thumb,
                                                        QStyle::SC_ScrollBarSlider, bar);
        if (knob.isEmpty() || !dragAsUser(bar, knob.center(), QPoint(knob.center().x(), 0)) ||
            !QTest::qWaitFor(idle, 10000))
          return false;
      }
      return bar->value() == 0;
    };
    for (int turn = 0; turn < 3; ++turn) {
      QVERIFY(reachTop());
      QVERIFY(controller.bindableHasMoreOlder().value());
      const QString top = view.value(0).msgId;
      QVERIFY(wheelAsUser(list->viewport(), 120));
      QTRY_VERIFY_WITH_TIMEOUT(idle() && view.value(0).msgId != top, 10000);
    }
    controller.onClose();
  }

  // Wheeling up, the older page is asked for while screens of rows are still to read, and the
  // wheel goes on moving while the store is busy with it; the page lands under the row the wheel
  // reached then, not the one it stood at when the page was asked for.
  void theWheelKeepsMovingWhileAnOlderPageLoads() {
    core::RouteInstance route;
    std::unique_ptr<chat::ChatController> opened;
    QVERIFY(openLongChat(route, opened));
    chat::ChatController& controller = *opened;
    chat::ChatPage page(controller);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chat::ChatMessageListView* list = page.messageList();
    QScrollBar* bar = list->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(controller.messageView().size() >= 100, 10000);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.bindableLoadingOlder().value(), 10000);

    // The store is held busy, as a queue of writes before the page read holds it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const auto hold = store::LocalDb::runSerialized(QStringLiteral("hold(test)"), [release] {
      const QDeadlineTimer limit(30000);
      while (!release->load() && !limit.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto freeStore = qScopeGuard([release] { release->store(true); });

    const auto& view = controller.messageView().messages;
    const QString top = view.value(0).msgId;
    for (int notch = 0; notch < 200 && !controller.bindableLoadingOlder().value(); ++notch)
      QVERIFY(wheelAsUser(list->viewport(), 120));
    QVERIFY(controller.bindableLoadingOlder().value());
    // Asked for with more than a screen of rows above the reader.
    QVERIFY2(bar->value() > list->viewport()->height(), qPrintable(QString::number(bar->value())));

    const int asked = bar->value();
    for (int notch = 0; notch < 4; ++notch)
      QVERIFY(wheelAsUser(list->viewport(), 120));
    QTRY_VERIFY(bar->value() < asked);
    QVERIFY(controller.bindableLoadingOlder().value());
    QCOMPARE(view.value(0).msgId, top);
    QTest::qWait(2 * chat::ChatViewportDelegate::kFrameMs);
    const std::optional<chat::ChatScrollAnchor> reached =
        controller.viewport().captureScrollAnchor();
    QVERIFY(reached);

    release->store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.bindableLoadingOlder().value(), 10000);
    QVERIFY(view.value(0).msgId != top);
    QTRY_VERIFY(!controller.viewport().isPageLoadRunning());
    const std::optional<chat::ChatViewportBox> box =
        controller.viewport().surface()->rowBox(reached->key);
    QVERIFY(box);
    QVERIFY2(std::abs(box->top - reached->offset) <= 1,
             qPrintable(QStringLiteral("%1 != %2").arg(box->top).arg(reached->offset)));
    controller.onClose();
  }

  // A first open, with nothing of the chat stored yet, shows the loading pill while the history
  // is on its way; the empty state only once the history answered with nothing.
  void aFirstOpenLoadsBeforeItCallsTheChatEmpty() {
    QVERIFY(chat_.signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_quiet")).has_value(), 10000);
    const auto historyAsked = [this] { return svc_->requests("/messages/history").size(); };
    const std::size_t asked = historyAsked();
    // The history of Bob's notes answers long after this test.
    QCOMPARE(svc_->request("POST", QStringLiteral("/_control/fail"),
                           Json{{"path", "/v1/messages/history"}, {"delay_ms", 60000}})
                 .status,
             200);
    {
      core::RouteInstance route;
      const auto opened = openChatRoute(
          route, QVariantMap{{"session_id", "s_notes"}, {"title", "Bob"}, {"type", "private"}});
      chat::ChatPage page(*opened);
      page.resize(700, 800);
      page.show();
      QVERIFY(QTest::qWaitForWindowExposed(&page));
      QTRY_VERIFY_WITH_TIMEOUT(historyAsked() > asked, 10000);
      QVERIFY(page.messageList()->isShowingFirstLoad());
      QVERIFY(!page.messageList()->isShowingEmptyState());
      QVERIFY(!grabScreen(&page, QStringLiteral("chat"), QStringLiteral("first-load@700x800"),
                          QSize(700, 800), false)
                   .isEmpty());
      opened->onClose();
    }
    // Bob's other chat holds no message: its history answers with nothing.
    core::RouteInstance route;
    const auto opened = openChatRoute(
        route, QVariantMap{{"session_id", "s_quiet"}, {"title", "Bob"}, {"type", "private"}});
    chat::ChatPage page(*opened);
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY_WITH_TIMEOUT(page.messageList()->isShowingEmptyState(), 10000);
    QVERIFY(!page.messageList()->isShowingFirstLoad());
    QVERIFY(im_->bindableFirstWindowLoadingSession().value().isEmpty());
    opened->onClose();
  }

  // A chat opened by route for a session the list does not hold yet lists it under the route's
  // title, in the store too.
  void routeTitleIsStoredForAnUnlistedSession() {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    const QString id = QStringLiteral("s_from_a_card");
    QVERIFY(!im_->findSession(id));
    core::RouteInstance route;
    const auto opened = openChatRoute(
        route, QVariantMap{{"session_id", id}, {"title", "Book club"}, {"type", "group"}});
    chat::ChatController& controller = *opened;
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(id).has_value(), 10000);
    QCOMPARE(im_->findSession(id)->title, QStringLiteral("Book club"));
    QCOMPARE(im_->findSession(id)->type, QStringLiteral("group"));
    const auto row = awaitTask(store::LocalDb::getSessionRecord(id));
    QVERIFY(row && row->ok() && row->value());
    QCOMPARE(row->value()->value("title", ""), "Book club");
    controller.onClose();
  }

  // The demo agent answers a message with a streamed reply that shows what a chat renders; the
  // finished reply is one agent bubble, grabbed into the gallery.
  void theDemoAgentStreamsARichReply() {
    QVERIFY(chat_.signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_writer")).has_value(), 10000);
    core::RouteInstance route;
    const auto opened = openChatRoute(
        route, QVariantMap{{"session_id", "s_writer"}, {"title", "Writer"}, {"type", "private"}});
    chat::ChatController& controller = *opened;
    QTRY_VERIFY_WITH_TIMEOUT(controller.messageView().size() >= 20, 10000);
    QVERIFY(finish(im_->sendMessage(QStringLiteral("How do I make the report faster?"),
                                    QStringLiteral("s_writer"))));
    const auto reply = [&]() -> const im::MessageModel* {
      const auto& messages = controller.messageView().messages;
      const im::MessageModel* last = messages.isEmpty() ? nullptr : &messages.last();
      return last && last->senderId == u"a_writer" && last->content.contains(u"## A quick plan")
                 ? last
                 : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reply(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(reply()->content.contains(u"Say **approve**"), 10000);
    for (const char* part : {"| --- |", "```python", "$$", "```mermaid"})
      QVERIFY2(reply()->content.contains(QString::fromLatin1(part)), part);
    for (const bool dark : {false, true}) {
      ScreenLook look;
      look.dark = dark;
      applyScreenLook(look);
      chat::ChatPage page(controller);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(page.messageList()->bodyAt(int(controller.messageView().size()) - 1));
        QVERIFY(
            !grabScreen(&page, QStringLiteral("chat"), screenName("demo-reply", look), size, dark)
                 .isEmpty());
      }
    }
    applyScreenLook({});
    i18n::setTranslationTable({});
    controller.onClose();
  }

  // A streamed reply that names HTML tags keeps its Markdown when the chat opens again: the list,
  // formula and code still render, the tags read as text. Both openings go into the gallery.
  void aReplyNamingHtmlTagsKeepsItsFormattingWhenTheChatOpensAgain() {
    const QString text = QStringLiteral(
        "Wrap the form in a <div> and end each line with <br>; a <script>alert(1)</script> in "
        "a reply is never run.\n\n- one\n- two\n\n$$\nE = mc^2\n$$\n\n"
        "```js\nconsole.log(1);\n```");
    QVERIFY(chat_.signInAndConnect());
    QTRY_VERIFY_WITH_TIMEOUT(im_->findSession(QStringLiteral("s_writer")).has_value(), 10000);
    QVERIFY(svc_->request("POST", QStringLiteral("/_control/messages/agent_reply"),
                          Json{{"text", text.toStdString()}, {"chunk_chars", 40}})
                .ok());
    const QVariantMap arguments{
        {"session_id", "s_writer"}, {"title", "Writer"}, {"type", "private"}};
    const auto replyRow = [](const chat::ChatController& controller) {
      const auto& messages = controller.messageView().messages;
      for (qsizetype i = messages.size() - 1; i >= 0; --i)
        if (messages.at(i).senderId == u"a_writer" && messages.at(i).content.contains(u"<div>"))
          return int(i);
      return -1;
    };
    // What the reader sees of the reply: Markdown drawn, never the plain text of its source.
    const auto showsMarkdown = [](chat::MessageBubbleBody* body) {
      return body && body->state().isFinal() && body->state().renderAsMarkdown() &&
             body->findChild<richtext::ChatMarkdownView*>() &&
             !body->findChild<chat::MarkdownPlainTextView*>();
    };
    for (const char* opening : {"html-reply-live", "html-reply-reopened"}) {
      core::RouteInstance route;
      const auto opened = openChatRoute(route, arguments);
      chat::ChatController& controller = *opened;
      chat::ChatPage page(controller);
      page.resize(700, 800);
      page.show();
      QVERIFY(QTest::qWaitForWindowExposed(&page));
      QTRY_VERIFY_WITH_TIMEOUT(controller.messageView().size() >= 20, 10000);
      if (replyRow(controller) < 0) {
        QVERIFY(finish(
            im_->sendMessage(QStringLiteral("Show me the form"), QStringLiteral("s_writer"))));
      }
      QTRY_VERIFY_WITH_TIMEOUT(replyRow(controller) >= 0, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(showsMarkdown(page.messageList()->bodyAt(replyRow(controller))),
                               10000);
      chat::MessageBubbleBody* body = page.messageList()->bodyAt(replyRow(controller));
      QVERIFY(body->state().renderMode() != richtext::ChatMarkdownRenderMode::fallbackPlainText);
      QTRY_COMPARE(page.messageList()->verticalScrollBar()->value(),
                   page.messageList()->verticalScrollBar()->maximum());
      QVERIFY(!grabScreen(&page, QStringLiteral("chat"), QString::fromLatin1(opening),
                          QSize(700, 800), false)
                   .isEmpty());
      controller.onClose();
    }
  }
};

YORB_TEST(ChatPageDevServiceTest)
#include "ChatPageDevServiceTest.moc"
