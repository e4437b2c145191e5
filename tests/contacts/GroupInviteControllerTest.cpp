// The group invite page's controller: the route's values, resolving the code, and joining or
// entering the group; a membership the route claims is not taken for one the service confirmed.
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/GroupInviteController.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::contacts;

namespace {

// The lookup is taken by value, so it sits in the coroutine's frame and does not depend on the
// temporary the caller passed. Nothing is awaited here, which is why open() can return with the
// invite already resolved.
core::Task<GroupInviteLookup> resolved(GroupInviteLookup lookup) {
  co_return lookup;
}
// Like resolved(), it answers without waiting, so a join made with it leaves no gap in which a
// second press could be tried. joinedWhenOpen() exists for that case.
core::Task<GroupInviteJoin> joined(GroupInviteJoin join) {
  co_return join;
}
// Answers once the gate opens; the state lives in the frame, not in the caller's lambda.
core::Task<GroupInviteJoin> joinedWhenOpen(std::shared_ptr<bool> gate, std::shared_ptr<int> sent) {
  // Counted before the first wait, so a test can read how many requests went out while the gate is
  // still shut.
  ++*sent;
  // The gate is read again only after a delay has passed, so opening it does not complete the join
  // on the spot. The event loop has to run first, through test::finish() or qWait().
  while (!*gate)
    co_await core::delay(1);
  // The title is left empty on purpose: oneJoinAtATime() then expects the name set earlier,
  // "Keep", in the opened chat.
  co_return GroupInviteJoin{GroupInviteJoined{"s1", ""}, QString()};
}

// Every text has blanks around it, so a test that expects "club-2" or "Grace" also proves that the
// controller trims what the service sends.
GroupInviteInfo club(bool member) {
  return GroupInviteInfo{" club-2 ", " s_club ", " Club ", " Grace ", 12, member};
}

} // namespace

// The fakes write their calls into the lists below, and the tests compare whole lists, which
// checks the arguments and the number of calls together. A test sets lookup_ or join_ before the
// call that uses it; for lookup_ that means before open(), which already resolves the code.
class GroupInviteControllerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<GroupInviteController> c_;
  QStringList resolves_;
  QStringList joins_;
  QStringList chats_;
  // While unset, the fakes answer with a default-built lookup or join.
  std::optional<GroupInviteLookup> lookup_;
  std::optional<GroupInviteJoin> join_;

  // Builds a controller on the fakes and runs its onInit() with the route's values. The reference
  // points into c_, so it ends with the next open() or with cleanup().
  GroupInviteController& open(QVariantMap args, bool withService = true) {
    GroupInviteController::Environment env;
    env.openChat = [this](const QString& id, const QString& title, const QString& type) {
      chats_ << id + u'|' + title + u'|' + type;
    };
    // Without the service both functions stay empty, and the controller has to report
    // common_unknown_error by itself instead of calling them.
    if (withService) {
      env.resolveCode = [this](QString code) {
        resolves_ << code;
        // lookup_ is read when the call comes, not when the environment is built, so a retry sees
        // its value at that moment.
        return resolved(lookup_.value_or(GroupInviteLookup{}));
      };
      env.joinByCode = [this](QString code) {
        joins_ << code;
        return joined(join_.value_or(GroupInviteJoin{}));
      };
    }
    c_ = std::make_unique<GroupInviteController>(std::move(env));
    c_->onInit(args, {});
    return *c_;
  }

private Q_SLOTS:
  void init() {
    // With an empty table a text comes out as its key, so the tests can compare error keys
    // directly.
    i18n::setTranslationTable({});
    resolves_.clear();
    joins_.clear();
    chats_.clear();
    lookup_.reset();
    join_.reset();
  }
  // The environment's functions hold this test object and write into its lists, so the controller
  // goes before init() clears them for the next row or test.
  void cleanup() { c_.reset(); }

  void routeFlags_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("flag");
    for (const char* yes : {"1", "true", "TRUE", " yes ", "Yes"})
      QTest::newRow(yes) << yes << true;
    // The prefix keeps the row for the empty string from having an empty name. "2" and "y" show
    // that only the listed words count, not any nonzero number or a first letter.
    for (const char* no : {"", "0", "2", "no", "y"})
      QTest::newRow(qPrintable(QStringLiteral("not ") + QString::fromLatin1(no))) << no << false;
  }
  void routeFlags() {
    QFETCH(QString, value);
    QTEST(GroupInviteController::parseFlag(value), "flag");
  }

  void routeCounts_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("count");
    QTest::newRow("12") << "12" << qint64(12);
    QTest::newRow("blanks") << " 7 " << qint64(7);
    QTest::newRow("text") << "x" << qint64(0);
    // A fraction is not cut down to 1: text that is not a whole number counts as 0.
    QTest::newRow("fraction") << "1.5" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
  }
  void routeCounts() {
    QFETCH(QString, value);
    QTEST(GroupInviteController::parseCount(value), "count");
  }

  void theRouteFillsTheCardUntilTheCodeResolves() {
    lookup_ = GroupInviteLookup{club(false), QString()};
    // Each route value differs from the service's, so every check below shows which source won:
    // the count goes from 3 to 12, and the claimed membership "1" becomes false.
    GroupInviteController& c = open({{"code", " club "},
                                     {"session_id", "s_route"},
                                     {"group_name", "From link"},
                                     {"owner_nickname", ""},
                                     {"member_count", "3"},
                                     {"is_member", "1"}});
    // The request carries the trimmed route code, while c.code afterwards holds "club-2", the code
    // from the answer.
    QCOMPARE(resolves_, QStringList{"club"});
    QVERIFY(!c.loading.value());
    QCOMPARE(c.code.value(), QStringLiteral("club-2"));
    QCOMPARE(c.sessionId.value(), QStringLiteral("s_club"));
    QCOMPARE(c.groupName(), QStringLiteral("Club"));
    QCOMPARE(c.ownerNickname.value(), QStringLiteral("Grace"));
    QCOMPARE(c.memberCount.value(), 12);
    QVERIFY(!c.isMember.value());
  }

  void aConfirmedMemberEntersWithoutARequest() {
    lookup_ = GroupInviteLookup{club(true), QString()};
    GroupInviteController& c = open({{"code", "club"}});
    QVERIFY(c.membershipConfirmed());
    // Since the service itself confirmed the membership, joinGroup() opens the chat with the
    // resolved id and name, and joins_ stays empty.
    QVERIFY(test::finish(c.joinGroup()));
    QCOMPARE(chats_, QStringList{"s_club|Club|group"});
    QVERIFY(joins_.isEmpty());
  }

  // A link can claim anything: when resolving fails, the claim does not open the session.
  void aClaimedMembershipStillAsksToJoin() {
    lookup_ = GroupInviteLookup{std::nullopt, QStringLiteral("offline")};
    join_ = GroupInviteJoin{GroupInviteJoined{" s_real ", " Real "}, QString()};
    GroupInviteController& c = open({{"code", "club"},
                                     {"session_id", "s_secret"},
                                     {"group_name", "Claimed"},
                                     {"is_member", "true"}});
    QCOMPARE(c.errorText.value(), QStringLiteral("offline"));
    // The route's claim stays visible in isMember after the failed lookup. Only
    // membershipConfirmed() tells it apart from the service's word, and joinGroup() goes by that.
    QVERIFY(c.isMember.value());
    QVERIFY(!c.membershipConfirmed());
    QVERIFY(test::finish(c.joinGroup()));
    QCOMPARE(joins_, QStringList{"club"});
    // The chat opens with the id and title from the join's answer, trimmed. The route's "s_secret"
    // and "Claimed" must not reach openChat.
    QCOMPARE(chats_, QStringList{"s_real|Real|group"});
    QCOMPARE(c.sessionId.value(), QStringLiteral("s_real"));
    QVERIFY(c.isMember.value() && c.membershipConfirmed());
  }

  void loadFailures_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withService");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::newRow("no code") << "  " << true << ""
                             << "conversations_scan_invalid_qr";
    QTest::newRow("no service") << "c" << false << ""
                                << "common_unknown_error";
    // A message of blanks counts as no message and gives way to the general error, while the
    // "expired" row's text passes through unchanged.
    QTest::newRow("blank message") << "c" << true << " "
                                   << "common_unknown_error";
    QTest::newRow("expired") << "c" << true << "conversations_scan_invalid_qr"
                             << "conversations_scan_invalid_qr";
  }
  void loadFailures() {
    QFETCH(QString, code);
    QFETCH(bool, withService);
    QFETCH(QString, message);
    lookup_ = GroupInviteLookup{std::nullopt, message};
    GroupInviteController& c = open({{"code", code}}, withService);
    QTEST(c.errorText.value(), "error");
    QVERIFY(!c.loading.value());
    // Retrying resolves again and fails the same way.
    QVERIFY(test::finish(c.loadInvite()));
    QTEST(c.errorText.value(), "error");
  }

  void joinFailures_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withService");
    QTest::addColumn<bool>("joinedGroup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::newRow("no code") << " " << true << false << ""
                             << "conversations_scan_invalid_qr";
    QTest::newRow("no service") << "c" << false << false << ""
                                << "common_unknown_error";
    QTest::newRow("refused") << "c" << true << false << "auth_error_unauthorized"
                             << "auth_error_unauthorized";
    QTest::newRow("blank message") << "c" << true << false << ""
                                   << "common_unknown_error";
    // A join whose session id is blank after trimming is a failure, even though the service
    // reported success: there is no chat to open, and isMember must stay false.
    QTest::newRow("joined without a session") << "c" << true << true << ""
                                              << "common_unknown_error";
  }
  void joinFailures() {
    QFETCH(QString, code);
    QFETCH(bool, withService);
    QFETCH(bool, joinedGroup);
    QFETCH(QString, message);
    GroupInviteController& c = open({}, withService);
    // Set directly after an init without a code, so no lookup has succeeded here. joinGroup()
    // works from the code alone.
    c.code = code;
    join_ = joinedGroup ? GroupInviteJoin{GroupInviteJoined{"  ", "X"}, QString()}
                        : GroupInviteJoin{std::nullopt, message};
    QVERIFY(test::finish(c.joinGroup()));
    QTEST(c.joinErrorText.value(), "error");
    QVERIFY(!c.joining.value());
    QVERIFY(chats_.isEmpty());
    QVERIFY(!c.isMember.value());
  }

  void oneJoinAtATime() {
    GroupInviteController::Environment env;
    auto gate = std::make_shared<bool>(false);
    auto sent = std::make_shared<int>(0);
    env.joinByCode = [gate, sent](QString) { return joinedWhenOpen(gate, sent); };
    env.openChat = [this](const QString& id, const QString& title, const QString&) {
      chats_ << id + u'|' + title;
    };
    // onInit() is not called and resolveCode is left out, so the join is the only request that can
    // be running.
    c_ = std::make_unique<GroupInviteController>(std::move(env));
    c_->code = QStringLiteral("c");
    c_->setGroupName(QStringLiteral("Keep"));
    // The call runs up to the shut gate before it returns, so joining is already true on the next
    // line.
    core::Task<void> first = c_->joinGroup();
    QVERIFY(c_->joining.value());
    core::Task<void> second = c_->joinGroup();
    // The second press ends at once without sending, which the count of 1 below confirms.
    QVERIFY(second.isFinished());
    *gate = true;
    QVERIFY(test::finish(first));
    QCOMPARE(*sent, 1);
    QCOMPARE(chats_, QStringList{"s1|Keep"});

    // Closed while a join runs: nothing opens afterwards.
    *gate = false;
    // The first join left the controller a member. Clearing the flag makes the next joinGroup()
    // send a request again.
    c_->isMember = false;
    core::Task<void> third = c_->joinGroup();
    // The controller goes while the join is suspended. The gate and the counter are shared
    // pointers held in the fake's frame, so they outlive it.
    c_.reset();
    *gate = true;
    QCOMPARE(*sent, 2);
    QTest::qWait(20); // lets the answer arrive: it must find nothing to write into
    // The one entry is from the first join; the late answer added none.
    QCOMPARE(chats_.size(), 1);
  }

  void theShownName() {
    GroupInviteController& c = open({{"code", ""}});
    QCOMPARE(c.errorText.value(), QStringLiteral("conversations_scan_invalid_qr"));
    QVERIFY(resolves_.isEmpty());
    // With no name from the route or the service, the shown name falls back to a general label,
    // here its key. A name set later is shown trimmed.
    QCOMPARE(c.shownName(), QStringLiteral("conversations_group"));
    c.setGroupName(QStringLiteral("  Club "));
    QCOMPARE(c.shownName(), QStringLiteral("Club"));
  }
};

YORB_TEST(GroupInviteControllerTest)
#include "GroupInviteControllerTest.moc"
