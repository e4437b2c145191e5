// The group info page, the group invite page and the two QR cards as a user sees them: their
// gallery pictures, presses through the window, and a saved QR picture that a scanner reads back
// to the share link.
#include "ImTestSupport.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "contacts/FriendService.h"
#include "contacts/GroupInfoController.h"
#include "contacts/GroupInviteController.h"
#include "contacts/ui/GroupInfoPage.h"
#include "contacts/ui/GroupInvitePage.h"
#include "contacts/ui/GroupLoadErrorView.h"
#include "contacts/ui/QrCards.h"
#include "core/i18n/Translations.h"
#include "core/qr/QrCodeDetector.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/QrCodeView.h"
#include "im/sessions/SessionSnapshot.h"
#include "richtext/OutputDirectory.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::contacts;
using Json = nlohmann::json;

namespace {

// Used both as the link put into the QR code and as the text expected back from the scanner and
// the clipboard, so the two can't drift apart.
const QString kShareUrl = QStringLiteral("yorb://share/g/launch-team-7f3a");

// This and the next three helpers wrap a ready value in a task for the fake fetches. The parameter
// is taken by value so that the coroutine keeps its own copy; a reference could dangle if the task
// ran after the caller's value was gone.
core::Task<im::SessionDetailResult> detail(im::SessionDetailResult r) {
  co_return r;
}
core::Task<std::optional<QrCardCode>> code(std::optional<QrCardCode> c) {
  co_return c;
}
core::Task<GroupInviteLookup> lookup(GroupInviteLookup l) {
  co_return l;
}
core::Task<GroupInviteJoin> joined(GroupInviteJoin j) {
  co_return j;
}

// Each member tests another source for the name or subtitle: 100002 is a friend, 100001 is the
// signed-in user, 100003 is only in the profile cache, 100004 is known nowhere, a_writer brings
// its own nickname and a_voice is named by the user's own agents. The member_type is 1 for people
// and 2 for agents.
Json teamDetail() {
  const auto m = [](const char* id, int type, int role, const char* nickname) {
    return Json{{"member_id", id}, {"member_type", type}, {"role", role}, {"nickname", nickname}};
  };
  return Json{{"session_type", 2},
              {"group_name", "Launch team"},
              {"members", Json::array({m("100002", 1, 3, "Ada"), m("100001", 1, 2, ""),
                                       m("100003", 1, 1, ""), m("100004", 1, 1, ""),
                                       m("a_writer", 2, 1, "Writer"), m("a_voice", 2, 1, "")})}};
}

} // namespace

// The open helpers build a controller over fake calls, run its onInit() and show its page; the QR
// cards carry their own state instead. The controllers are declared after the window, so plain
// destruction would delete them first. cleanup() and the window_.reset() at the top of each open
// helper keep the page from outliving its controller.
class GroupScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ImHarness> h_;
  // Borrowed from the harness's registry, so it is valid only while h_ is.
  FriendService* friends_ = nullptr;
  // The info controller gets the addresses of this object and of ownAgents_. Both are plain
  // members declared before the controllers, so they outlive them.
  QObject agentOwner_;
  QProperty<QList<agents::Agent>> ownAgents_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<GroupInfoController> info_;
  std::unique_ptr<GroupInviteController> invite_;
  // Collects what the fake navigation was asked to open: route names from the info page, and
  // "id|type" entries from the invite page.
  QStringList opened_;

  // Returns the page with its own type, so callers need no cast. Handling the pending events once
  // lets the first layout happen before a test looks for widgets or clicks.
  template <class Page> Page* show(Page* page, QSize size) {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QCoreApplication::processEvents();
    return page;
  }

  // Passing data makes the fake fetch succeed; std::nullopt makes it return only an error message.
  GroupInfoPage* openInfo(QSize size, std::optional<Json> data) {
    // The old page refers to the controller replaced further down, so it has to go first.
    window_.reset();
    GroupInfoController::Environment env;
    env.chat = h_->im.get();
    // The id matches the second member of teamDetail(), which is how the page can mark that tile
    // as the user's own.
    env.currentUser = [] {
      auth::AuthUser user;
      user.id = QStringLiteral("100001");
      user.username = QStringLiteral("demo");
      user.nickname = QStringLiteral("Demo User");
      return std::optional<auth::AuthUser>(user);
    };
    env.agents.owner = &agentOwner_;
    env.agents.own = &ownAgents_;
    env.openRoute = [this](QString name, QVariantMap) { opened_ << name; };
    im::SessionDetailResult r;
    if (data)
      r.data = *data;
    else
      r.message = QStringLiteral("The group could not be loaded. Check the connection.");
    // The result is captured by value, so it outlives this function and each retry gets the same
    // answer.
    env.fetchSessionDetail = [r](QString) { return detail(r); };
    info_ = std::make_unique<GroupInfoController>(h_->registry, std::move(env));
    info_->onInit(QVariantMap{{"session_id", "s_demo_team"}}, {});
    return show(new GroupInfoPage(*info_), size);
  }

  // The lookup result decides which page appears: an info value gives the invite, while
  // std::nullopt with a text gives the error. Joining succeeds for any code and returns the book
  // club's session.
  GroupInvitePage* openInvite(QSize size, GroupInviteLookup found, QVariantMap args) {
    window_.reset();
    GroupInviteController::Environment env;
    env.resolveCode = [found](QString) { return lookup(found); };
    env.joinByCode = [](QString) {
      return joined(GroupInviteJoin{GroupInviteJoined{"s_grace_book_club", "Book club"}, {}});
    };
    env.openChat = [this](const QString& id, const QString&, const QString& type) {
      // Joins the id and the type, so a chat opened for the book club is recorded as
      // "s_grace_book_club|group".
      opened_ << id + u'|' + type;
    };
    invite_ = std::make_unique<GroupInviteController>(std::move(env));
    invite_->onInit(args, {});
    return show(new GroupInvitePage(*invite_), size);
  }

  // Opens the group card or the personal one; std::nullopt stands for a code that could not be
  // loaded.
  QrCardPage* openQr(QSize size, bool group, std::optional<QrCardCode> loaded) {
    window_.reset();
    QrCardState::Environment env;
    env.fetch = [loaded] { return code(loaded); };
    // Both branches of the conditional need one type. The cast on the first lets the other card
    // convert to the base pointer.
    QrCardPage* page =
        group ? static_cast<QrCardPage*>(new GroupQrCard(
                    QStringLiteral("s_demo_team"), QStringLiteral("Launch team"), std::move(env)))
              : new MyQrCard(std::move(env));
    show(page, size);
    // Loading ends on success and on failure alike, so callers can check the code or the failure
    // view right after this.
    QTest::qWaitFor([page] { return !page->state().loading.value(); });
    return page;
  }

  // A failure here ends only this helper, so the gallery goes on to its other pictures.
  void grab(const QString& name, QSize size, const test::ScreenLook& look) {
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("contacts"),
                              test::screenName(name, look), size, look.dark)
                 .isEmpty());
  }

private Q_SLOTS:
  // Sets up the sources the member tiles take names from. If a check in here fails, QtTest skips
  // the test itself but still runs cleanup().
  void init() {
    h_ = std::make_unique<test::ImHarness>();
    friends_ = h_->registry.put(new FriendService);
    auto ada =
        Friend::fromJson(Json{{"user_id", "100002"}, {"username", "ada"}, {"nickname", "Ada"}});
    QVERIFY(ada.ok());
    friends_->friends.replaceAll({*ada});
    // This person is in the cache but not among the friends, so the tile gets a name without the
    // friend badge.
    friends_->profileCache.insert(QStringLiteral("100003"),
                                  {{QStringLiteral("nickname"), QStringLiteral("Grace")},
                                   {QStringLiteral("username"), QStringLiteral("grace")}});
    agents::Agent voice;
    voice.id = QStringLiteral("a_voice");
    voice.agentName = QStringLiteral("Voice helper");
    // Gives a_voice its name, since its entry in teamDetail() has an empty nickname.
    ownAgents_ = QList<agents::Agent>{voice};
    opened_.clear();
  }
  // Pages go before their controllers, and the harness last because its registry and chat are used
  // by them.
  void cleanup() {
    window_.reset();
    info_.reset();
    invite_.reset();
    friends_ = nullptr;
    h_.reset();
    // The QR tests install a provider that captures a local QTemporaryDir by reference. That
    // folder is gone when the test returns, so the provider must not stay installed.
    richtext::setOutputDirectoryProvider({});
  }

  // Takes seven pictures for each look and size. Opening the next page destroys the one before, so
  // each page pointer is good only until the next open call.
  void gallery() {
    const QrCardCode groupCode{QStringLiteral("launch-team-7f3a"), kShareUrl};
    // A personal card has just a link, so its code text is left empty.
    const QrCardCode myCode{QString(), QStringLiteral("yorb://share/u/demo")};
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        GroupInfoPage* info = openInfo(size, teamDetail());
        // Waits for the loaded content so that the picture doesn't catch the loading state.
        QTRY_VERIFY(info->content()->isVisible());
        grab(QStringLiteral("group-info"), size, look);
        GroupInfoPage* failed = openInfo(size, std::nullopt);
        QTRY_VERIFY(failed->errorView()->isVisible());
        grab(QStringLiteral("group-info-error"), size, look);
        GroupInvitePage* invite =
            openInvite(size,
                       GroupInviteLookup{GroupInviteInfo{"book-club", "s_grace_book_club",
                                                         "Book club", "Grace", 3, false},
                                         {}},
                       {{"code", "book-club"}});
        QTRY_VERIFY(invite->joinButton()->isEnabled());
        grab(QStringLiteral("group-invite"), size, look);
        openInvite(size,
                   GroupInviteLookup{std::nullopt, i18n::tr(u"conversations_scan_invalid_qr")},
                   {{"code", "expired-invite"}});
        grab(QStringLiteral("group-invite-error"), size, look);
        openQr(size, true, groupCode);
        grab(QStringLiteral("group-qr"), size, look);
        openQr(size, false, myCode);
        grab(QStringLiteral("my-qr"), size, look);
        openQr(size, true, std::nullopt);
        grab(QStringLiteral("group-qr-failed"), size, look);
      }
    }
    test::applyScreenLook({});
  }

  // Tiles keep the order of teamDetail(), so the expected lists below can be read against it
  // member by member.
  void theInfoPageMarksMembers() {
    test::applyScreenLook({});
    GroupInfoPage* page = openInfo({700, 800}, teamDetail());
    QTRY_COMPARE(page->tiles().size(), 6);
    QCOMPARE(page->headerTitleText(), QStringLiteral("Launch team"));
    QCOMPARE(page->memberCountText(), i18n::tr(u"group_info_member_count",
                                               {{QStringLiteral("count"), QStringLiteral("6")}}));
    QCOMPARE(page->headerAvatar()->config().members.size(), 6);
    QStringList badges, subtitles;
    for (GroupMemberTile* tile : page->tiles()) {
      badges << GroupMemberTile::badgeOf(tile->item());
      subtitles << GroupMemberTile::subtitleOf(tile->item());
    }
    QCOMPARE(badges, (QStringList{i18n::tr(u"group_info_friend"), i18n::tr(u"group_info_me"), "",
                                  "", "", ""}));
    // Ada, the user and Grace have usernames. Nobody knows one for 100004, so the bare id is
    // shown, and agents show "AI" in place of a name.
    QCOMPARE(subtitles, (QStringList{"@ada", "@demo", "@grace", "100004", "AI", "AI"}));
    QCOMPARE(page->tiles().at(5)->item().displayName, QStringLiteral("Voice helper"));

    // People open their account page; agents do not react.
    QVERIFY(test::clickAsUser(page->tiles().at(4)));
    // The click itself was delivered, so an empty list means the agent tile ignored it.
    QVERIFY(opened_.isEmpty());
    // The click goes through the window like a user's, so the tile has to be inside the visible
    // part of the list. The events handled next let the scroll take effect.
    page->findChild<QScrollArea*>()->ensureWidgetVisible(page->tiles().at(3));
    QCoreApplication::processEvents();
    QVERIFY(test::clickAsUser(page->tiles().at(3)));
    QCOMPARE(opened_, QStringList{"/account-info?peer_id=100004&peer_type=1"});
  }

  // The header avatar takes at most nine members while the count text and the tiles cover all of
  // them: 12 members give 9 faces and the text for 12. The six in the test above are under the
  // limit, so all six appear.
  void twelveMembersShowNineInTheHeader() {
    Json data = teamDetail();
    data["members"] = Json::array();
    for (int i = 0; i < 12; ++i)
      data["members"].push_back(Json{{"member_id", "m" + std::to_string(i)}, {"member_type", 1}});
    GroupInfoPage* page = openInfo({700, 800}, data);
    QTRY_COMPARE(page->tiles().size(), 12);
    QCOMPARE(page->headerAvatar()->config().members.size(), 9);
    QCOMPARE(page->memberCountText(), i18n::tr(u"group_info_member_count",
                                               {{QStringLiteral("count"), QStringLiteral("12")}}));
  }

  void aLoneMemberIsCountedInTheSingular() {
    test::applyScreenLook({});
    Json data = teamDetail();
    data["members"] = Json::array({Json{{"member_id", "m0"}, {"member_type", 1}}});
    GroupInfoPage* page = openInfo({700, 800}, data);
    QTRY_COMPARE(page->tiles().size(), 1);
    // Written out instead of looked up by key, so that a plural form such as "1 members" would
    // fail. It needs the English texts.
    QCOMPARE(page->memberCountText(), QStringLiteral("1 member"));
  }

  // The fake fetch holds the same failure, so a retry has to end in the error view again, with
  // loading switched off.
  void retryLoadsAgain() {
    GroupInfoPage* page = openInfo({700, 800}, std::nullopt);
    QTRY_VERIFY(page->errorView()->isVisible());
    QVERIFY(test::clickAsUser(page->errorView()->retryButton()));
    QTRY_VERIFY(page->errorView()->isVisible());
    QVERIFY(!info_->loading.value());
  }

  // The owner name is left empty here to check that the page shows "-" for it.
  void theInviteJoinsAndOpensTheChat() {
    GroupInvitePage* page = openInvite(
        {700, 800},
        GroupInviteLookup{
            GroupInviteInfo{"book-club", "s_grace_book_club", "Book club", "", 3, false}, {}},
        {{"code", "book-club"}, {"group_name", "Book club"}});
    QTRY_VERIFY(page->joinButton()->isEnabled());
    QCOMPARE(page->ownerText(), QStringLiteral("-"));
    QCOMPARE(page->countText(), QStringLiteral("3"));
    QCOMPARE(page->joinButton()->text(), i18n::tr(u"group_invite_join_group"));
    QVERIFY(test::clickAsUser(page->joinButton()));
    // The session id comes from the join result. After joining, the same button changes its text
    // from joining to entering the group.
    QTRY_COMPARE(opened_, QStringList{"s_grace_book_club|group"});
    QCOMPARE(page->joinButton()->text(), i18n::tr(u"group_invite_enter_group"));
  }

  // The page shows the text delivered with the failed lookup, so the expected string is the one
  // passed in.
  void anExpiredCodeShowsTheInvalidText() {
    test::applyScreenLook({});
    GroupInvitePage* page = openInvite(
        {700, 800}, GroupInviteLookup{std::nullopt, i18n::tr(u"conversations_scan_invalid_qr")},
        {{"code", "expired-invite"}});
    QTRY_VERIFY(page->showsError());
    QCOMPARE(page->errorView()->text(), i18n::tr(u"conversations_scan_invalid_qr"));
  }

  // What the card saves is a QR code a scanner reads back to the share link.
  void theSavedPictureScansBackToTheLink() {
    // The folder and the pictures in it are deleted when the test ends, so nothing is written to
    // the user's own folders.
    QTemporaryDir dir;
    richtext::setOutputDirectoryProvider([&dir] { return QStringList{dir.path()}; });
    test::ToastCapture toasts;
    QrCardPage* page =
        openQr({700, 800}, true, QrCardCode{QStringLiteral("launch-team-7f3a"), kShareUrl});
    QVERIFY(page->qrCode()->hasCode());
    QCOMPARE(page->codeText(),
             i18n::tr(u"chat_group_qr_code_value",
                      {{QStringLiteral("code"), QStringLiteral("launch-team-7f3a")}}));
    QVERIFY(test::clickAsUser(page->downloadButton()));
    // The toast appears once the save is over, so waiting for it also makes sure the file can be
    // looked for.
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][1].toBool(), false);
    // The end of the file name varies, hence the pattern. A fresh folder has to hold exactly one
    // match.
    const QStringList saved = QDir(dir.path()).entryList({"group_qr_s_demo_team_*.png"});
    QCOMPARE(saved.size(), 1);
    QVERIFY(toasts[0][0].toString().contains(dir.filePath(saved.first())));
    QImage image(dir.filePath(saved.first()));
    QVERIFY(!image.isNull());
    // Scans the file read back from disk, not the widget, so the drawing, the margins and the PNG
    // are all part of the check.
    const QStringList read = core::QrCodeDetector::standard()->detect(image);
    QCOMPARE(read, QStringList{kShareUrl});

    // Rendered at the screen's ratio held to 1..4.
    const std::optional<QByteArray> big = page->captureImage(5.0);
    QVERIFY(big);
    QCOMPARE(QImage::fromData(*big).width(), page->qrBox()->width() * 4);
    const std::optional<QByteArray> small = page->captureImage(0.5);
    QCOMPARE(QImage::fromData(*small).width(), page->qrBox()->width());

    QVERIFY(test::clickAsUser(page->copyButton()));
    // Copying puts the whole link on the clipboard, not the short code shown on the card.
    QCOMPARE(QGuiApplication::clipboard()->text(), kShareUrl);
    // The capture still holds the toast of the save, so the one for copying is the second.
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1][0].toString(), i18n::tr(u"chat_copy_success"));
  }

  void thePersonalCardSavesAndRetries() {
    QTemporaryDir dir;
    richtext::setOutputDirectoryProvider([&dir] { return QStringList{dir.path()}; });
    test::ToastCapture toasts;
    // Without a link there is nothing to copy, so the card has no copy button at all and the
    // getter returns null.
    QrCardPage* failed = openQr({700, 800}, false, std::nullopt);
    QVERIFY(failed->failure()->isVisible());
    QVERIFY(!failed->copyButton());
    QVERIFY(test::clickAsUser(failed->retryButton()));
    QTRY_VERIFY(failed->failure()->isVisible());

    // Opening the second card destroys the failed one, so the earlier pointer must not be used
    // from here on.
    QrCardPage* page =
        openQr({700, 800}, false, QrCardCode{{}, QStringLiteral("yorb://share/u/demo")});
    QVERIFY(test::clickAsUser(page->downloadButton()));
    // The capture has run since before the failed card, so a count of 1 also shows that neither
    // the failure nor the retry raised a toast.
    QTRY_COMPARE(toasts.size(), 1);
    const QStringList saved = QDir(dir.path()).entryList({"friend_qr_*.png"});
    QCOMPARE(saved.size(), 1);
    QCOMPARE(core::QrCodeDetector::standard()->detect(QImage(dir.filePath(saved.first()))),
             QStringList{"yorb://share/u/demo"});
  }
};

YORB_TEST(GroupScreensTest)
#include "GroupScreensTest.moc"
