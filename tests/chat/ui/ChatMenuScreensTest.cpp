// The chat menu as the user opens it from the header: the entries of an owner, a member and a
// private chat, the delegate entries turning into cancel while the menu stays open, the voice
// picker offering voice agents only, an entry covered by a dialog doing nothing, and the members
// panel with its invite sheet. The menus and sheets are grabbed into the gallery at both window
// sizes.
#include "ChatPageTestBase.h"
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "chat/ChatMenuEntries.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatMenuSheet.h"
#include "chat/ui/ChatPage.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/RootDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Builds a group or private chat on the fixture, mounts it in a page window and opens the header's
// menu with the pointer, then compares rows, pickers and sheets found by object name. The order is
// fixed: openGroup() makes the controller that the window is built on, show() exposes the window,
// and openMenu() can then click in it. Services are filled by hand, and later changes are written
// straight into the chat state. The grab helpers switch look and language as they go and put the
// empty translation table back, so checks that compare keys still hold after them.
Json member(const char* id, int type, int role, const char* nickname) {
  return Json{{"member_id", id}, {"member_type", type}, {"role", role}, {"nickname", nickname}};
}

agents::Agent agent(const char* id, const char* name, qint64 providerType) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromLatin1(name);
  a.ownerId = QStringLiteral("me");
  a.providerType = providerType;
  a.modelProvider = QStringLiteral("openai");
  return a;
}

using test::chat_page::PageWindow;

} // namespace

class ChatMenuScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Kept as a member because the fixture's detail callback captures this and hands out a copy
  // whenever the group is asked for.
  Json detail_;

  // Sets up a group of four in which the signed-in user has the given role, along with three
  // agents and one friend. The data is in place before the chat opens, and the group refresh has
  // ended before the controller is returned.
  chat::ChatController& openGroup(int myRole) {
    // QVERIFY returns without a value on failure, which a function returning a reference cannot
    // do, so it runs inside a lambda called on the spot. A failure is recorded, but the setup
    // carries on.
    [&] { QVERIFY(f_->h.connectAndAuthenticate()); }();
    auth::AuthUser me;
    me.id = QStringLiteral("me");
    f_->user = me;
    Json muted = member("u3", 1, 1, "Tank");
    muted["is_speak_muted"] = true;
    detail_ = Json{{"session_type", 2},
                   {"title", "Team"},
                   {"member_count", 4},
                   {"members", Json::array({member("me", 1, myRole, "Neo"),
                                            member("u2", 1, myRole == 3 ? 1 : 3, "Trinity"),
                                            member("a1", 2, 1, "Writer"), muted})}};
    auto* agents = f_->h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent voice = agent("v1", "Voice", 4);
    voice.mediaCapability = QStringLiteral("voice");
    // Each agent covers one case: a1 is already in the group, a2 is free to be invited, and v1
    // alone has the voice capability. The pickers and the invite sheet are checked against these
    // differences.
    agents->agents = QList<agents::Agent>{agent("a1", "Writer", 1), agent("a2", "Coder", 3), voice};
    auto* friends = f_->h.registry.put(std::make_unique<contacts::FriendService>());
    contacts::Friend morpheus;
    morpheus.userId = QStringLiteral("u9");
    morpheus.username = QStringLiteral("morpheus");
    morpheus.nickname = QStringLiteral("Morpheus");
    friends->friends.replaceAll({morpheus});
    f_->detail = [this](const QString&) -> std::optional<Json> { return detail_; };
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    [&] { QVERIFY(awaitDone(c.refreshGroupInfo(true))); }();
    return c;
  }

  void show(PageWindow& w, QSize size) {
    w.root.resize(size);
    w.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.root));
    // The fixture's clock is moved by hand: four frames of 16 ms, 64 ms in total, with the events
    // handled after each step.
    for (int i = 0; i < 4; ++i) {
      f_->h.clock->advance(16);
      QCoreApplication::processEvents();
    }
  }

  // Returns null when the click fails or no menu appears, so the caller checks the result before
  // using it.
  QWidget* openMenu(PageWindow& w) {
    if (!clickAsUser(w.page->appBar()->menuButton())) return nullptr;
    QWidget* menu = nullptr;
    QTest::qWaitFor([&] { return (menu = w.root.findChild<QWidget*>("chatMenu")) != nullptr; });
    QCoreApplication::processEvents();
    return menu;
  }

  // Lists the rows in the order in which the tree holds them. entriesFollowTheRole() compares the
  // whole list, so a moved entry fails there just as a missing one does.
  static QStringList labels(QWidget* menu) {
    QStringList seen;
    for (auto* row : menu->findChildren<core::ActionRow*>())
      seen << row->text();
    return seen;
  }
  static core::ActionRow* row(QWidget* menu, chat::ChatMenuEntry entry) {
    return menu->findChild<core::ActionRow*>(QStringLiteral("chatMenuEntry%1").arg(int(entry)));
  }

  // Keeps the open menu and changes the look under it. Width and look both go into the picture's
  // name: chat-menu-owner at 600 wide becomes chat-menu-owner-600 before the look is added.
  void grabAll(PageWindow& w, const QString& base) {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        const QString name = screenName(base + QStringLiteral("-%1").arg(size.width()), look);
        QVERIFY(!grabScreen(&w.root, QStringLiteral("chat"), name, size, look.dark).isEmpty());
      }
    }
    i18n::setTranslationTable({});
  }

  // Dismisses the open routes and waits up to two seconds for them to leave the tree. grabOpened()
  // looks sheets up by name, and a leftover from the look before could be found in place of the
  // new one.
  static void closeRoutes(PageWindow& w) {
    for (auto* route : w.root.findChildren<core::ModalRoute*>())
      if (!route->isClosed()) route->dismiss();
    QTest::qWaitFor(
        [&] {
          // A dismissed route may be waiting for its deferred deletion, so those events are sent
          // inside the wait; otherwise the search could keep finding it.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return w.root.findChildren<core::ModalRoute*>().isEmpty();
        },
        2000);
  }
  // A sheet reads its texts when it opens: each look opens it afresh.
  void grabOpened(PageWindow& w, const QString& base, const char* sheetName,
                  const std::function<void()>& open) {
    for (const ScreenLook& look : allScreenLooks()) {
      closeRoutes(w);
      applyScreenLook(look);
      open();
      QWidget* sheet = nullptr;
      QTest::qWaitFor([&] {
        sheet = w.root.findChild<QWidget*>(QLatin1String(sheetName));
        return sheet && sheet->isVisible();
      });
      QVERIFY(sheet);
      for (QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        const QString name = screenName(base + QStringLiteral("-%1").arg(size.width()), look);
        QVERIFY(!grabScreen(&w.root, QStringLiteral("chat"), name, size, look.dark).isEmpty());
      }
    }
    closeRoutes(w);
    i18n::setTranslationTable({});
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  void entriesFollowTheRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("labels");
    // The six entries shared by both roles. A member sees 3 + 6 + 2 = 11 rows and an owner 5 + 6 +
    // 3 = 14. The 4 before chat_members is the member count from the group's detail.
    const QStringList tail{"chat_rename",       "conversations_favorite",
                           "ai_delegate_start", "chat_voice_delegate_start",
                           "me_notification",   "chat_report_group"};
    QTest::newRow("member") << 1
                            << (QStringList{"4 chat_members", "chat_set_group_nickname",
                                            "chat_forward_conversation_card"} +
                                tail + QStringList{"chat_webhook_manage", "common_delete"});
    QTest::newRow("owner")
        << 3
        << (QStringList{"4 chat_members", "chat_set_group_nickname", "chat_group_runtime_settings",
                        "chat_group_qr_menu", "chat_forward_conversation_card"} +
            tail + QStringList{"chat_dissolve_group", "chat_webhook_manage", "common_delete"});
  }
  void entriesFollowTheRole() {
    QFETCH(int, role);
    QFETCH(QStringList, labels);
    chat::ChatController& c = openGroup(role);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    // QFETCH declares a local named labels that hides the helper, hence the explicit this.
    QCOMPARE(this->labels(menu), labels);
    grabAll(w, role == 3 ? QStringLiteral("chat-menu-owner") : QStringLiteral("chat-menu-member"));
  }

  void privateChatOffersConversion() {
    [&] { QVERIFY(f_->h.connectAndAuthenticate()); }();
    chat::ChatController& c = f_->open();
    PageWindow w(c);
    show(w, {600, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    const QStringList seen = labels(menu);
    QVERIFY(seen.contains(QStringLiteral("chat_convert_to_group")));
    for (const char* group : {"chat_set_group_nickname", "chat_group_runtime_settings",
                              "chat_report_group", "chat_dissolve_group"})
      QVERIFY(!seen.contains(QString::fromLatin1(group)));
    grabAll(w, QStringLiteral("chat-menu-private"));
  }

  void delegateEntriesFollowTheAcknowledgementWhileOpen() {
    chat::ChatController& c = openGroup(1);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    // The rows are fetched once and read again after each change, so the menu has to update the
    // same widgets. No events are handled in between: the new text must be there as soon as the
    // state is assigned.
    core::ActionRow* ai = row(menu, chat::ChatMenuEntry::aiDelegate);
    core::ActionRow* voice = row(menu, chat::ChatMenuEntry::voiceDelegate);
    QCOMPARE(ai->text(), QStringLiteral("ai_delegate_start"));
    QCOMPARE(voice->text(), QStringLiteral("chat_voice_delegate_start"));
    im::ImDelegateStates states;
    states.insert(QStringLiteral("s1"), im::ImDelegateEntry{QStringLiteral("a1")});
    f_->h.im->state().delegateStates = states;
    QCOMPARE(ai->text(), QStringLiteral("ai_delegate_cancel"));
    f_->h.im->state().voiceDelegates = calls::VoiceDelegates{{"s1", "v1"}};
    QCOMPARE(voice->text(), QStringLiteral("chat_voice_delegate_cancel"));
    // Emptying the voice map turns just that row back; the two delegations are held separately.
    f_->h.im->state().voiceDelegates = calls::VoiceDelegates{};
    QCOMPARE(voice->text(), QStringLiteral("chat_voice_delegate_start"));
  }

  void thePickersOfferTheirAgents_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("agents");
    QTest::newRow("ai") << int(chat::ChatMenuEntry::aiDelegate) << QStringList{"a1", "a2", "v1"};
    QTest::newRow("voice") << int(chat::ChatMenuEntry::voiceDelegate) << QStringList{"v1"};
  }
  void thePickersOfferTheirAgents() {
    QFETCH(int, entry);
    QFETCH(QStringList, agents);
    chat::ChatController& c = openGroup(1);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    QVERIFY(clickAsUser(row(menu, chat::ChatMenuEntry(entry))));
    QWidget* picker = nullptr;
    QTest::qWaitFor([&] {
      picker = w.root.findChild<QWidget*>("delegatePicker");
      return picker && picker->isVisible();
    });
    QVERIFY(picker);
    QStringList shown;
    // Takes the agent id from the object name: delegateAgent_ has 14 characters, so
    // delegateAgent_a1 leaves a1. The order of the ids counts too.
    for (auto* r : picker->findChildren<QAbstractButton*>())
      if (r->objectName().startsWith(u"delegateAgent_")) shown << r->objectName().mid(14);
    QCOMPARE(shown, agents);
    // The pictures are taken in the ai row alone, so the voice row does not write to the same
    // names. The task ends with the lambda, and the grabs need the picker to stay up after that.
    if (entry == int(chat::ChatMenuEntry::aiDelegate))
      grabOpened(w, QStringLiteral("chat-delegate-picker"), "delegatePicker", [&] {
        core::Task<std::optional<QString>> picking =
            chat::openDelegateAgentPicker(c, w.page, false);
      });
  }

  void anEntryUnderADialogDoesNothing() {
    chat::ChatController& c = openGroup(1);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    core::ModalRoute* over = core::openRootRoute(
        &w.root, [](core::DialogContext&) { return new QLabel(QStringLiteral("over")); }, {},
        core::ModalRoute::Placement::center);
    QVERIFY(over);
    QVERIFY(!core::closeRouteIfCurrent(menu));
    // click() is called on the row itself because the pointer could not reach it under the dialog.
    // It shows that the entry checks its menu's place before acting.
    row(menu, chat::ChatMenuEntry::rename)->click();
    QCoreApplication::processEvents();
    QVERIFY(w.root.findChild<QWidget*>("chatMenu"));
    over->dismiss();
    // The same call that was refused above succeeds once the dialog is gone, so it was the cover
    // that held the menu back.
    QVERIFY(core::closeRouteIfCurrent(menu));
  }

  void membersPanelListsTheMembersAndLeadsToTheInviteSheet() {
    chat::ChatController& c = openGroup(3);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    QVERIFY(clickAsUser(row(menu, chat::ChatMenuEntry::members)));
    QWidget* trinity = nullptr;
    QTest::qWaitFor([&] {
      trinity = w.root.findChild<QWidget*>("memberRow_u2");
      return trinity && trinity->isVisible();
    });
    QVERIFY(trinity);
    // The owner may act on everybody but himself.
    QVERIFY(trinity->findChild<QWidget*>("memberMenu"));
    QVERIFY(!w.root.findChild<QWidget*>("memberRow_me")->findChild<QWidget*>("memberMenu"));

    auto* add = w.root.findChild<QWidget*>("membersAdd");
    QVERIFY(add && add->isVisible());
    // A visible button may still be moving with its sheet, so the click waits until the pointer
    // would really land on it.
    QTRY_VERIFY(test::pointerReaches(add));
    QVERIFY(clickAsUser(add));
    QWidget* invite = nullptr;
    QTest::qWaitFor([&] {
      invite = w.root.findChild<QWidget*>("inviteSheet");
      return invite && invite->isVisible();
    });
    QVERIFY(invite);
    // The invite sheet takes the panel's place and does not lie on top of it.
    QVERIFY(!w.root.findChild<QWidget*>("membersPanel"));
    // Agents first (the one in the group and the voice agent left out), then the friends.
    QVERIFY(invite->findChild<QWidget*>("inviteRow_a2"));
    QVERIFY(!invite->findChild<QWidget*>("inviteRow_v1"));
    QVERIFY(!invite->findChild<QWidget*>("inviteRow_a1"));
    QVERIFY(invite->findChild<QWidget*>("inviteRow_u9"));
    // For the pictures both sheets are opened directly, without going through the menu, since each
    // look needs a fresh one.
    grabOpened(w, QStringLiteral("chat-members-panel"), "membersPanel",
               [&] { core::Task<void> showing = chat::openGroupMembersPanel(c, w.page); });
    grabOpened(w, QStringLiteral("chat-invite-sheet"), "inviteSheet",
               [&] { core::Task<void> showing = chat::showInviteSheet(c, w.page); });
  }
};

YORB_TEST(ChatMenuScreensTest)
#include "ChatMenuScreensTest.moc"
