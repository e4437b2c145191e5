// The members panel and the group settings dialog against the local service, pressed through the
// window: removing a member asks first and the open panel drops the row when the group refresh
// lands, shrinking on the window's bottom edge; the invite sheet adds a picked agent; the settings
// dialog closed while its save is on the way is left alone (no toast, nothing touched) while the
// save still lands.
#include "LoopbackChat.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ui/ChatMenuSheet.h"
#include "core/i18n/Translations.h"
#include "core/routes/RouteDefinition.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using Json = nlohmann::json;

namespace {

// Seeds a loopback service with one group, puts a chat controller on it and clicks through the
// widgets that the controller's panel and dialog functions open over an empty window. openTeam()
// has to succeed first, because it fills im_, c_ and root_, which the lookup helpers and the
// checks read. From there each test alternates between pressing a widget found by object name and
// polling with until(), which runs the loopback until a condition holds. Results are compared in
// three places: the widget tree, the controller's state and the request bodies recorded by the
// service.
Json person(const char* id, int role) {
  return Json{{"member_id", id}, {"member_type", 1}, {"role", role}, {"nickname", id}};
}

// "Team" owned by alice (1001), with bob (1002) and her agent a_writer; her agent a_notes is not in
// the group.
QByteArray teamSeed() {
  // The numbers here are tied to later checks: openTeam() waits for exactly three members, and the
  // removal test needs a member menu on bob's row, with alice at role 3 and bob at role 1.
  const Json team{{"session_id", "s_team"},
                  {"type", "group"},
                  {"title", "Team"},
                  {"updated_at", 1766200000000},
                  {"allow_member_invite", true},
                  {"member_invite_threshold", 50},
                  {"members", Json::array({person("1001", 3), person("1002", 1),
                                           Json{{"member_id", "a_writer"},
                                                {"member_type", 2},
                                                {"role", 1},
                                                {"nickname", "Writer"}}})}};
  Json doc = Json::parse(DevService::seedWithSession(team).toStdString());
  // The agents go to the account whose id is 1001. An account without an id reads as an empty
  // string and is passed over instead of throwing. The invite test depends on a_notes being listed
  // here.
  for (Json& account : doc["accounts"])
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array(
          {Json{{"id", "a_writer"}, {"agent_name", "Writer"}, {"status", 1}, {"owner_id", "1001"}},
           Json{{"id", "a_notes"}, {"agent_name", "Notes"}, {"status", 1}, {"owner_id", "1001"}}});
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class ChatMembersPanelDevServiceTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  LoopbackChat chat_;
  im::ImService* im_ = nullptr;
  // The controller's environment keeps the addresses of route_ and markdown_, so both are members
  // declared before c_ and are destroyed after it.
  core::RouteInstance route_;
  richtext::ChatMarkdownPipeline markdown_{
      [](const QString&, const richtext::ChatMarkdownPrepared&) {}};
  std::unique_ptr<chat::ChatController> c_;
  std::unique_ptr<QWidget> root_;

  bool until(const std::function<bool()>& done) { return chat_.runUntil(done); }
  // Searches the tree afresh on each poll, since the widget may be created long after the press
  // that asks for it. Returns null when the wait ends without a visible match, which press()
  // accepts.
  template <class W = QWidget> W* shown(const QString& name) {
    W* found = nullptr;
    until([&] {
      for (W* w : root_->findChildren<W*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  }
  // Matches on the displayed text. init() installs an empty translation table, so that text is the
  // translation key, such as chat_remove_member.
  core::ActionRow* actionRow(const QString& text) {
    core::ActionRow* found = nullptr;
    until([&] {
      for (auto* row : root_->findChildren<core::ActionRow*>())
        if (row->isVisible() && row->text() == text) found = row;
      return found != nullptr;
    });
    return found;
  }
  // Takes null and answers false, so a lookup can be passed straight in. A visible widget may
  // still be covered or moving, hence the wait until the pointer reaches it before the click.
  bool press(QWidget* w) {
    return w && until([w] { return pointerReaches(w); }) && clickAsUser(w);
  }

  // Signs alice in and opens the group in a window; false when any step fails.
  bool openTeam() {
    if (!chat_.start(teamSeed())) {
      qWarning() << chat_.error();
      return false;
    }
    // The session, chat and agent services are in the registry before the sign-in starts. The
    // agent service has an HTTP client of its own, which needs the loopback address and the
    // sign-in bound to it separately.
    chat_.addSessionService();
    im_ = chat_.putChatService();
    auto* agents = chat_.registry->put(new agents::AgentService);
    agents->client()->setBaseUrl(chat_.service->baseUrl().toString());
    chat_.auth->bindHttpClient(agents->client());
    if (!chat_.signInAndConnect() ||
        !until([&] { return im_->findSession(QStringLiteral("s_team")).has_value(); }))
      return false;
    route_.name = route_.path = QStringLiteral("/chat");
    route_.arguments = QVariantMap{{"session_id", "s_team"}, {"title", "Team"}, {"type", "group"}};
    chat::ChatController::Environment env;
    env.registry = chat_.registry.get();
    env.chatService = im_;
    env.route = &route_;
    env.markdown = &markdown_;
    // No router runs here, so the test drives the controller's life by hand: onInit(), then
    // onReady(), and onClose() in cleanup(). The member list arrives later, and waiting for it
    // lets the panel open on a full list.
    c_ = std::make_unique<chat::ChatController>(std::move(env));
    c_->onInit();
    c_->onReady();
    if (!until([&] { return c_->members().size() == 3; })) return false;
    root_ = std::make_unique<QWidget>();
    // The overlay host must be on the window before a sheet or dialog opens, as root_ has no other
    // content to carry them.
    core::OverlayHost::install(root_.get());
    root_->resize(1280, 800);
    root_->show();
    return QTest::qWaitForWindowExposed(root_.get());
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }
  void init() { i18n::setTranslationTable({}); }
  void cleanup() {
    // Goes backwards through the setup: the widgets leave before the controller they were opened
    // with, and the controller before the service. c_ is still null when openTeam() failed early.
    root_.reset();
    if (c_ && !c_->isClosed()) c_->onClose();
    c_.reset();
    chat_.stop();
    im_ = nullptr;
  }

  void removingAMemberAsksFirstAndThePanelFollows() {
    QVERIFY(openTeam());
    ToastCapture toasts;
    core::Task<void> panel = chat::openGroupMembersPanel(*c_, root_.get());
    QWidget* bob = shown(QStringLiteral("memberRow_1002"));
    QVERIFY(bob);
    // The sheet sits on the window's bottom edge, before and after it loses a row.
    QWidget* sheet = shown(QStringLiteral("membersSheet"));
    QVERIFY(sheet);
    // Maps the point just below the sheet into the window. A sheet 500 high at y 300 in the 800
    // high window ends at 800, so the gap is 0; a sheet floating higher gives a positive gap.
    const auto bottomGap = [&] {
      return root_->height() - sheet->mapTo(root_.get(), QPoint(0, sheet->height())).y();
    };
    QVERIFY(until([&] { return bottomGap() == 0; }));
    const int tallest = sheet->height();
    QVERIFY(press(bob->findChild<QWidget*>(QStringLiteral("memberMenu"))));
    QVERIFY(press(actionRow(QStringLiteral("chat_remove_member"))));
    // Nothing goes before the question is answered.
    QAbstractButton* confirm = shown<QAbstractButton>(QStringLiteral("confirmButton"));
    QVERIFY(confirm);
    QVERIFY(chat_.service->requests("/sessions/members/remove").empty());
    QVERIFY(press(confirm));
    // The row has to leave the tree, not merely hide, so bob must not be used after this. The
    // sheet pointer is read again below, which counts on the open sheet shrinking in place.
    QVERIFY(until([&] { return root_->findChild<QWidget*>("memberRow_1002") == nullptr; }));
    QVERIFY(root_->findChild<QWidget*>("memberRow_a_writer"));
    // The shrinking is awaited before the gap, because the gap was already 0 at the old height and
    // would prove nothing yet.
    QVERIFY(until([&] { return sheet->height() < tallest; }));
    QVERIFY2(until([&] { return bottomGap() == 0; }),
             qPrintable(QStringLiteral("%1 px above the bottom edge").arg(bottomGap())));
    QCOMPARE(chat_.service->requests("/sessions/members/remove").back()["body"]["member_ids"],
             Json::array({"1002"}));
    QVERIFY(until([&] { return toasts.size() > 0; }));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_member_removed"), false}));
  }

  void theInviteSheetAddsAPickedAgent() {
    QVERIFY(openTeam());
    ToastCapture toasts;
    core::Task<void> panel = chat::openGroupMembersPanel(*c_, root_.get());
    QVERIFY(press(shown(QStringLiteral("membersAdd"))));
    // The own agents arrive while the sheet is open; the one already in the group is not offered.
    QWidget* notes = shown(QStringLiteral("inviteRow_a_notes"));
    // Once a_notes is there the agents have arrived, so the missing a_writer row on the next check
    // means it was left out, not that the list was still loading.
    QVERIFY(notes);
    QVERIFY(!root_->findChild<QWidget*>("inviteRow_a_writer"));
    auto* confirm = shown<QAbstractButton>(QStringLiteral("inviteConfirm"));
    QVERIFY(!confirm->isEnabled());
    QVERIFY(press(notes->findChild<QCheckBox*>()));
    QVERIFY(confirm->isEnabled());
    QVERIFY(press(confirm));
    // The 2 is the member type that a_writer carries in the seed. Finding a_notes under it shows
    // that the addition reached the controller's own member list.
    QVERIFY(until([&] { return c_->findMember(QStringLiteral("a_notes"), 2).has_value(); }));
    QVERIFY(until([&] {
      auto* sheet = root_->findChild<QWidget*>("inviteSheet");
      return !sheet || !sheet->isVisible();
    }));
    QCOMPARE(chat_.service->requests("/sessions/members/add").back()["body"]["member_types"],
             Json::array({2}));
    QVERIFY(until([&] { return toasts.size() > 0; }));
    QCOMPARE(toasts[toasts.size() - 1],
             (QVariantList{QStringLiteral("chat_add_members_success_one"), false}));
  }

  void theSettingsDialogClosedWhileSavingIsLeftAlone() {
    QVERIFY(openTeam());
    ToastCapture toasts;
    core::Task<void> dialog = chat::showGroupRuntimeSettingsDialog(*c_, root_.get());
    auto* muted = shown<core::SettingsSwitchTile>(QStringLiteral("allMembersMuted"));
    QVERIFY(muted);
    QVERIFY(press(muted));
    QVERIFY(muted->isOn());
    QVERIFY(press(shown(QStringLiteral("runtimeSettingsSave"))));
    // Saving: the ring in the button, nothing to change.
    QVERIFY(root_->findChild<QWidget*>("runtimeSettingsSaving")->isVisible());
    // These checks follow the press without another until(): running the loopback here could let
    // the answer in, and the dialog has to be closed while the save is still open.
    QVERIFY(!muted->isEnabled());
    // Closed before the service answers.
    QTest::keyClick(root_->window()->focusWidget() ? root_->window()->focusWidget() : root_.get(),
                    Qt::Key_Escape);
    QVERIFY(until([&] { return dialog.isFinished(); }));
    QVERIFY(until([&] { return c_->allMembersMuted(); }));
    // One changed switch makes one request. The invite settings were not touched, so nothing may
    // be sent for them.
    QCOMPARE(chat_.service->requests("/sessions/speaking/all_muted").size(), std::size_t(1));
    QVERIFY(chat_.service->requests("/sessions/members/invite_setting").empty());
    // A toast that must not come cannot be waited for, so ten rounds of events give a late one the
    // chance to show before the count is checked.
    for (int i = 0; i < 10; ++i)
      QCoreApplication::processEvents();
    QCOMPARE(toasts.size(), 0);
  }
};

YORB_TEST(ChatMembersPanelDevServiceTest)
#include "ChatMembersPanelDevServiceTest.moc"
