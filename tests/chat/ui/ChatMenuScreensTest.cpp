// The chat menu as the user opens it from the header: the entries of an owner, a member and a
// private chat, the AI delegate entry turning into cancel while the menu stays open, an entry
// covered by a dialog doing nothing, and the members panel. The menus are grabbed into the
// gallery at both window sizes.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ChatMenuEntries.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatPage.h"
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

Json member(const char* id, int type, int role, const char* nickname) {
  return Json{{"member_id", id}, {"member_type", type}, {"role", role}, {"nickname", nickname}};
}

struct PageWindow {
  QWidget root;
  chat::ChatPage* page;
  core::ServiceRegistry registry;
  core::Router router{registry, routes()};

  explicit PageWindow(chat::ChatController& c) {
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    page = new chat::ChatPage(c, &root);
    column->addWidget(page);
    router.toNamed(QStringLiteral("/chat"));
    core::Router::setRoot(&router);
  }
  ~PageWindow() { core::Router::setRoot(nullptr); }
  static QList<core::RouteDefinition> routes() {
    core::RouteDefinition d;
    d.name = QStringLiteral("/chat");
    return {d};
  }
};

} // namespace

class ChatMenuScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  Json detail_;

  chat::ChatController& openGroup(int myRole) {
    [&] { QVERIFY(f_->h.connectAndAuthenticate()); }();
    auth::AuthUser me;
    me.id = QStringLiteral("me");
    f_->user = me;
    detail_ = Json{{"session_type", 2},
                   {"title", "Team"},
                   {"member_count", 3},
                   {"members", Json::array({member("me", 1, myRole, "Neo"),
                                            member("u2", 1, myRole == 3 ? 1 : 3, "Trinity"),
                                            member("a1", 2, 1, "Writer")})}};
    f_->detail = [this](const QString&) -> std::optional<Json> { return detail_; };
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    [&] { QVERIFY(awaitDone(c.refreshGroupInfo(true))); }();
    return c;
  }

  void show(PageWindow& w, QSize size) {
    w.root.resize(size);
    w.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.root));
    for (int i = 0; i < 4; ++i) {
      f_->h.clock->advance(16);
      QCoreApplication::processEvents();
    }
  }

  QWidget* openMenu(PageWindow& w) {
    if (!clickAsUser(w.page->appBar()->menuButton())) return nullptr;
    QWidget* menu = nullptr;
    QTest::qWaitFor([&] { return (menu = w.root.findChild<QWidget*>("chatMenu")) != nullptr; });
    QCoreApplication::processEvents();
    return menu;
  }

  static QStringList labels(QWidget* menu) {
    QStringList seen;
    for (auto* row : menu->findChildren<core::ActionRow*>())
      seen << row->text();
    return seen;
  }
  static core::ActionRow* row(QWidget* menu, chat::ChatMenuEntry entry) {
    return menu->findChild<core::ActionRow*>(QStringLiteral("chatMenuEntry%1").arg(int(entry)));
  }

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

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    f_.reset();
    i18n::setTranslationTable({});
  }

  void entriesFollowTheRole_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("labels");
    const QStringList tail{"chat_rename",       "conversations_favorite",
                           "ai_delegate_start", "chat_voice_delegate_start",
                           "me_notification",   "chat_report_group"};
    QTest::newRow("member") << 1
                            << (QStringList{"3 chat_members", "chat_set_group_nickname",
                                            "chat_forward_conversation_card"} +
                                tail + QStringList{"chat_webhook_manage", "common_delete"});
    QTest::newRow("owner")
        << 3
        << (QStringList{"3 chat_members", "chat_set_group_nickname", "chat_group_runtime_settings",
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

  void delegateEntryFollowsTheAcknowledgementWhileOpen() {
    chat::ChatController& c = openGroup(1);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    core::ActionRow* ai = row(menu, chat::ChatMenuEntry::aiDelegate);
    QCOMPARE(ai->text(), QStringLiteral("ai_delegate_start"));
    im::ImDelegateStates states;
    states.insert(QStringLiteral("s1"), im::ImDelegateEntry{QStringLiteral("a1")});
    f_->h.im->state().delegateStates = states;
    QCOMPARE(ai->text(), QStringLiteral("ai_delegate_cancel"));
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
    row(menu, chat::ChatMenuEntry::rename)->click();
    QCoreApplication::processEvents();
    QVERIFY(w.root.findChild<QWidget*>("chatMenu"));
    over->dismiss();
    QVERIFY(core::closeRouteIfCurrent(menu));
  }

  void membersPanelListsTheMembers() {
    chat::ChatController& c = openGroup(3);
    PageWindow w(c);
    show(w, {1280, 800});
    QWidget* menu = openMenu(w);
    QVERIFY(menu);
    QVERIFY(clickAsUser(row(menu, chat::ChatMenuEntry::members)));
    core::ActionRow* trinity = nullptr;
    QTest::qWaitFor([&] {
      for (auto* r : w.root.findChildren<core::ActionRow*>())
        if (r->isVisible() && r->text() == QStringLiteral("Trinity")) trinity = r;
      return trinity != nullptr;
    });
    QVERIFY(trinity);
    grabAll(w, QStringLiteral("chat-members-panel"));
  }
};

YORB_TEST(ChatMenuScreensTest)
#include "ChatMenuScreensTest.moc"
