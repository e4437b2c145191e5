// Opening a chat: what is pushed, what happens to the chat that was open, and re-entering the
// chat underneath when the one on top is popped.
#include "ChatTestSupport.h"
#include "TestRegistry.h"

#include "chat/ChatNavigation.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

// Runs openChatPage against a real router and service registry. Opening pushes a route, and the
// controller of that chat is then found in the registry under "chat:" plus the session id. The
// returned task ends when the pushed page is popped, and re-entry of the chat below shows in the
// service's viewingSessionId. The tests therefore clear that field with stopViewing before they
// pop: a leftover value would make the check pass without any re-entry.
class ChatNavigationTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ImHarness> h_;
  // The router works on the registry inside the harness, so it has to be destroyed before the
  // harness is.
  std::unique_ptr<core::Router> router_;
  im::ImService* im_ = nullptr;

  core::ServiceRegistry& registry() { return h_->registry; }
  chat::ChatController* controller(const QString& tag) {
    return registry().find<chat::ChatController>(tag);
  }

private Q_SLOTS:
  void init() {
    // Drafts are kept in one shared instance, so text left by an earlier test would turn up in
    // this one.
    chat::ChatDraftMemory::resetForTesting();
    h_ = std::make_unique<ImHarness>();
    // The raw pointer is taken first, because release() on the next line leaves the harness's own
    // pointer empty. From then on the tests reach the service through im_.
    im_ = h_->im.get();
    registry().put<im::ImService>(h_->im.release(), {.permanent = true});
    router_ = std::make_unique<core::Router>(registry(), chatTestRoutes());
    core::Router::setRoot(router_.get());
    // The home page is the bottom of the stack, so a depth of 1 means that no chat is open.
    router_->toNamed(QStringLiteral("/home"));
  }
  void cleanup() {
    // The root is cleared before the router is destroyed, so nothing can reach a deleted router
    // through it.
    core::Router::setRoot(nullptr);
    router_.reset();
    h_.reset();
  }

  void nothingOpensForABlankIdOrTheOpenChat() {
    core::Task<void> blank = chat::openChatPage(QStringLiteral("  "), QStringLiteral("t"));
    QVERIFY(blank.isFinished());
    QCOMPARE(router_->depth(), 1);
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    QCOMPARE(router_->depth(), 2);
    // The id is trimmed before it is compared, so " s1 " is the chat already on top. The task
    // comes back finished and nothing is pushed.
    core::Task<void> again = chat::openChatPage(QStringLiteral(" s1 "), QStringLiteral("Alice"));
    QVERIFY(again.isFinished());
    QCOMPARE(router_->depth(), 2);
  }

  void theRouteCarriesTheChat() {
    QList<core::SessionMember> members;
    // Twelve members, the second with a blank id. That one is skipped and the rest are cut to
    // nine, which gives 1 and then 3 to 10: index 1 holds "3" and index 8 holds "10".
    for (int i = 1; i <= 12; ++i)
      members.append({i == 2 ? QStringLiteral(" ") : QString::number(i), 1, "n", ""});
    chat::openChatPage(QStringLiteral(" s1 "), QStringLiteral(" T "), QStringLiteral(" "), members);
    const core::RouteInstance* route = router_->current();
    const QVariantMap args = route->arguments.toMap();
    QCOMPARE(args.value("session_id").toString(), QString("s1"));
    // The title keeps its blanks although the session id is trimmed. A blank type becomes
    // "private".
    QCOMPARE(args.value("title").toString(), QString(" T "));
    QCOMPARE(args.value("type").toString(), QString("private"));
    const QVariantList avatars = args.value("initial_group_avatar_members").toList();
    QCOMPARE(avatars.size(), 9);
    QCOMPARE(avatars.at(1).toMap().value("member_id").toString(), QString("3"));
    QCOMPARE(avatars.at(8).toMap().value("member_id").toString(), QString("10"));
    QCOMPARE(route->parameters.value("session_id"), QString("s1"));
    QCOMPARE(route->parameters.value("type"), QString("private"));
    QCOMPARE(route->parameters.value("title"), QString(" T "));
  }

  void aChatOpenedFromAChatKeepsTheFirstUnderneath() {
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    chat::ChatController* first = controller("chat:s1");
    QVERIFY(first);
    first->onReady();
    first->composerFocus().requestFocus();
    first->composerText().setValue(chat::caretAtEnd(QStringLiteral("unsent")));

    core::Task<void> second = chat::openChatPage(QStringLiteral("s2"), QStringLiteral("Bob"));
    // Opening the second chat takes the focus from the first and saves its unsent text, under a
    // key made of the user id 1001 and the session id.
    QVERIFY(!first->composerFocus().hasFocus());
    QCOMPARE(chat::ChatDraftMemory::instance().texts.value("chat_draft_1001_s1"),
             QString("unsent"));
    QCOMPARE(router_->depth(), 3);
    QVERIFY(controller("chat:s2"));
    QCOMPARE(controller("chat:s1"), first);

    im_->stopViewing();
    QVERIFY(router_->pop());
    QVERIFY(second.isFinished());
    QCOMPARE(im_->state().sessions.viewingSessionId, QString("s1"));
  }

  void aClosedChatUnderneathIsNotEnteredAgain() {
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    QVERIFY(controller("chat:s1"));
    core::Task<void> second = chat::openChatPage(QStringLiteral("s2"), QStringLiteral("Bob"));
    // Removes the controller while its route stays on the stack. The pop then finds no chat to
    // enter, and the viewed session stays empty.
    registry().remove<chat::ChatController>(QStringLiteral("chat:s1"));
    im_->stopViewing();
    QVERIFY(router_->pop());
    QVERIFY(second.isFinished());
    QCOMPARE(im_->state().sessions.viewingSessionId, QString());
  }

  // A profile over a chat names that chat's session: a chat opened from it leaves the chat
  // underneath its controller, and popping the new one gives the service's session back to it.
  void aChatOpenedFromAPageOverAChatKeepsThatChat() {
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    // A QPointer turns null when its object is deleted, so the checks below can tell a surviving
    // controller from a dangling pointer.
    QPointer<chat::ChatController> first = controller("chat:s1");
    QVERIFY(first);
    router_->toNamed(QStringLiteral("/contacts"), QVariantMap{{"session_id", "s1"}});
    core::Task<void> second = chat::openChatPage(QStringLiteral("s2"), QStringLiteral("Team"));
    QVERIFY(first);
    QCOMPARE(controller("chat:s1"), first.data());
    // Home, the chat s1, the contacts page and the chat s2.
    QCOMPARE(router_->depth(), 4);
    im_->stopViewing();
    QVERIFY(router_->pop());
    QVERIFY(second.isFinished());
    QCOMPARE(im_->state().sessions.viewingSessionId, QString("s1"));
  }

  // The chat of a session lower on the stack is gone back to, not stacked twice over one
  // controller; it is entered again when a chat lay over it.
  void aChatAlreadyOnTheStackIsGoneBackTo() {
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    // The route's id is kept to prove that the same page comes back. A new page for s1 would give
    // the same session but a different id.
    const QString firstRoute = router_->current()->id;
    QPointer<chat::ChatController> first = controller("chat:s1");
    chat::openChatPage(QStringLiteral("s2"), QStringLiteral("Team"));
    router_->toNamed(QStringLiteral("/contacts"), QVariantMap{{"session_id", "s2"}});
    im_->stopViewing();
    core::Task<void> back = chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    // Going back removed the contacts page and the chat s2, which leaves home and s1; the
    // controller of s2 went with its page.
    QCOMPARE(router_->depth(), 2);
    QCOMPARE(router_->current()->id, firstRoute);
    QCOMPARE(controller("chat:s1"), first.data());
    QVERIFY(!registry().isRegistered<chat::ChatController>(QStringLiteral("chat:s2")));
    QCOMPARE(im_->state().sessions.viewingSessionId, QString("s1"));
    // The task stands for the page's whole stay, even when that page was there before the call. It
    // ends with the pop below.
    QVERIFY(!back.isFinished());
    QVERIFY(router_->pop());
    QVERIFY(back.isFinished());
  }

  // An untagged controller no chat route shows (one made for an empty session id) is stale: a
  // chat opened from another page saves its draft and closes it.
  void fromAnotherPageAStaleOutgoingControllerCloses() {
    chat::ChatController::Environment env;
    env.registry = &registry();
    // Registered without a tag, so it is not found under a "chat:" name. No route belongs to it.
    QPointer<chat::ChatController> untagged =
        registry().put<chat::ChatController>(new chat::ChatController(env));
    router_->toNamed(QStringLiteral("/contacts"));
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    QVERIFY(!untagged);
    QCOMPARE(router_->depth(), 3);
  }
};

YORB_TEST(ChatNavigationTest)
#include "ChatNavigationTest.moc"
