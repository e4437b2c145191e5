/*
 * Runs the friend and group QR services against a local DevService, and feeds hand-written JSON
 * straight to the reply parsers. QtTest calls init and cleanup around every test function and data
 * row, so joins, scripted failures and the request log start fresh each time. A test builds its
 * own service object and calls bindClient on it before the first request. Expected error texts are
 * the bracketed markers set in initTestCase, so a comparison shows which translation key was
 * chosen.
 */
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::conversations;
using test::DevService;
using Json = nlohmann::json;

// Both types are used as data columns: addColumn and QFETCH store their values through QMetaType.
Q_DECLARE_METATYPE(yorb::conversations::GroupQrErrorType)
Q_DECLARE_METATYPE(nlohmann::json)

class QrResolveTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevService> svc_;
  // Built from *svc_ and therefore declared after it: members are destroyed in reverse order, so
  // this one goes first.
  std::unique_ptr<test::SignedInAuth> auth_;

  // Extends the default seed through its parsed JSON. The first account is the one the tests sign
  // in as; the second holds a group that this user has not joined.
  static QByteArray seed() {
    Json doc = Json::parse(DevService::defaultSeed().toStdString());
    // The slash and the space in the code are deliberate: both must be percent-encoded in a path
    // and in a share link.
    doc["accounts"][0]["sessions"].push_back(Json{{"session_id", "s_team"},
                                                  {"type", "group"},
                                                  {"title", "Launch team"},
                                                  {"qr_code", "team/a b"}});
    // No session carries this code. It is known only as expired, and both resolve and join must
    // report it as invalid.
    doc["accounts"][0]["expired_qr_codes"] = Json::array({"old-team"});
    // Belongs to the second account alone, so the signed-in user starts as a non-member.
    // joinByCode and ownCodes both depend on that.
    doc["accounts"][1]["sessions"].push_back(
        Json{{"session_id", "s_club"}, {"type", "group"}, {"title", "Club"}, {"qr_code", "club"}});
    return QByteArray::fromStdString(doc.dump());
  }

private Q_SLOTS:
  void initTestCase() {
    i18n::setTranslationTable({{"conversations_scan_invalid_qr", "<invalid>"},
                               {"common_unknown_error", "<unknown>"},
                               {"auth_error_unauthorized", "<unauthorized>"}});
  }
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    // On failure the macro returns from init, so no client is built for a service that did not
    // start, and QtTest skips the test function.
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<test::SignedInAuth>(*svc_, DevService::alice());
  }
  // The client is released before the service it was built from.
  void cleanup() {
    auth_.reset();
    svc_.reset();
  }

  // A code from outside goes into the path as one encoded segment: a "/" in it stays data.
  void groupCodeIsOnePathSegment() {
    GroupQrService groups;
    groups.bindClient(auth_->binder());
    // Only the outer spaces are trimmed. The inner one belongs to the code and reaches the path as
    // %20.
    const auto found = test::finish(groups.resolveCodeDetailed(QStringLiteral(" team/a b ")));
    QVERIFY(found && found->info);
    QCOMPARE(found->info->sessionId, QStringLiteral("s_team"));
    QCOMPARE(found->info->groupName, QStringLiteral("Launch team"));
    // The log keeps paths in their encoded form, which makes the escaping itself visible. It was
    // not cleared before, so the check looks for one path among them and not for an exact list.
    QStringList paths;
    for (const Json& request : svc_->requests())
      paths << QString::fromStdString(request.value("path", ""));
    QVERIFY2(paths.contains("/v1/sessions/group/qr/resolve/team%2Fa%20b"),
             qPrintable(paths.join(' ')));

    // With raw slashes the dots would climb out of the resolve path towards another endpoint.
    // Taken as one segment, the text is just an unknown code.
    const auto unknown = test::finish(groups.resolveCodeDetailed(QStringLiteral("../../users/me")));
    QVERIFY(unknown && !unknown->info);
    QCOMPARE(unknown->errorType, GroupQrErrorType::invalidCode);
    QCOMPARE(unknown->message, QStringLiteral("<invalid>"));

    // Empties the log so that the count below speaks for the blank code alone. The clearing
    // request leaves no entry itself, or the count could not be 0.
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    const auto blank = test::finish(groups.resolveCodeDetailed(QStringLiteral("   ")));
    QCOMPARE(blank->errorType, GroupQrErrorType::invalidCode);
    QCOMPARE(svc_->requests().size(), std::size_t(0));
  }

  // "." and ".." cannot be one path segment (the request would go to the parent path): they are
  // invalid codes, and nothing is sent.
  void dotCodesAreInvalid_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow(".") << ".";
    // The padding shows that trimming comes before the dot check: " .. " must be caught as "..".
    QTest::newRow("..") << " .. ";
  }
  void dotCodesAreInvalid() {
    QFETCH(QString, code);
    FriendQrService friends;
    friends.bindClient(auth_->binder());
    GroupQrService groups;
    groups.bindClient(auth_->binder());
    // Cleared after both clients are bound, so the final count covers just the two resolve calls.
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    // The trailing underscore is needed because friend is a C++ keyword.
    const auto friend_ = test::finish(friends.resolveCodeDetailed(code));
    QVERIFY(friend_ && !friend_->info);
    QCOMPARE(friend_->errorType, FriendQrResolveErrorType::invalidCode);
    const auto group = test::finish(groups.resolveCodeDetailed(code));
    QVERIFY(group && !group->info);
    QCOMPARE(group->errorType, GroupQrErrorType::invalidCode);
    QCOMPARE(svc_->requests().size(), std::size_t(0));
  }

  // The code "bob" comes from the default seed, as seed() adds no friend codes. An unknown friend
  // code gives invalidCode, the same as for groups.
  void friendCodeResolves() {
    FriendQrService friends;
    friends.bindClient(auth_->binder());
    const auto found = test::finish(friends.resolveCodeDetailed(QStringLiteral("bob")));
    QVERIFY(found && found->info);
    QCOMPARE(found->info->userId, DevService::bob().id);
    const auto unknown = test::finish(friends.resolveCodeDetailed(QStringLiteral("nobody")));
    QCOMPARE(unknown->errorType, FriendQrResolveErrorType::invalidCode);
  }

  // Rows for the parser alone, with no service involved. The type and message columns count only
  // in rows where found is false.
  void groupReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("found");
    QTest::addColumn<GroupQrErrorType>("type");
    QTest::addColumn<QString>("message");
    // The count and the membership flag come as texts here and must still be read, as 12 and true.
    const QByteArray data =
        "\"data\":{\"code\":\"c\",\"member_count\":\"12\",\"is_member\":\"yes\"}";
    // The type and message in this row are never compared, because a found group ends the test
    // early.
    QTest::newRow("code as text 0")
        << "{\"code\":\"0\"," + data + "}" << 200 << true << GroupQrErrorType::unknown << "";
    // For 10004 the reply's own msg is dropped in favour of the translated text, while 10001 in
    // the next row passes its msg through.
    QTest::newRow("10004 ignores msg") << QByteArray("{\"code\":10004,\"msg\":\"expired\"}") << 200
                                       << false << GroupQrErrorType::invalidCode << "<invalid>";
    QTest::newRow("10001 with msg") << QByteArray("{\"code\":10001,\"msg\":\"who?\"}") << 200
                                    << false << GroupQrErrorType::unauthorized << "who?";
    QTest::newRow("other code") << QByteArray("{\"code\":7}") << 200 << false
                                << GroupQrErrorType::server << "<unknown>";
    // Code 0 is not enough for a success. Without data the type is unknown, not server, since the
    // service reported no error code.
    QTest::newRow("code 0 without data")
        << QByteArray("{\"code\":0}") << 200 << false << GroupQrErrorType::unknown << "<unknown>";
    QTest::newRow("not an object")
        << QByteArray("[1]") << 200 << false << GroupQrErrorType::unknown << "<unknown>";
  }
  void groupReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, found);
    // Every row passes status 200, so the outcome is decided by the body.
    const GroupQrResolveResult read =
        parseGroupResolveResponse(Json::parse(body.toStdString()), status);
    QCOMPARE(read.info.has_value(), found);
    if (found) {
      QCOMPARE(read.info->memberCount, 12);
      QVERIFY(read.info->isMember);
      return;
    }
    // errorType is an optional and may be dereferenced here because successful rows have already
    // returned. QTEST compares with the column of the given name.
    QTEST(*read.errorType, "type");
    QTEST(read.message, "message");
  }

  // What the service answers for a group code, as the invitation's error types read it.
  void groupResolveFailures_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<Json>("failure"); // scripted for the resolve; null: none
    QTest::addColumn<GroupQrErrorType>("type");
    QTest::addColumn<QString>("message");
    // No script is set for this row, so the answer is the service's own for the seeded expired
    // code.
    QTest::newRow("seeded expired code")
        << "old-team" << Json() << GroupQrErrorType::invalidCode << "<invalid>";
    QTest::newRow("10004 with msg")
        << "club" << Json{{"status", 404}, {"code", 10004}, {"msg", "expired"}}
        << GroupQrErrorType::invalidCode << "<invalid>";
    QTest::newRow("10001 with msg")
        << "club" << Json{{"status", 403}, {"code", 10001}, {"msg", "who?"}}
        << GroupQrErrorType::unauthorized << "who?";
    // An empty body offers neither code nor msg, so the status picks both the type and the text.
    QTest::newRow("403 without body") << "club" << Json{{"status", 403}, {"body", ""}}
                                      << GroupQrErrorType::unauthorized << "<unauthorized>";
    // The status outranks the body: code 0 under a 500 must not be read as a found group.
    QTest::newRow("500 with a success body")
        << "club" << Json{{"status", 500}, {"body", "{\"code\":0,\"data\":{}}"}}
        << GroupQrErrorType::server << "<unknown>";
    QTest::newRow("not JSON") << "club" << Json{{"status", 200}, {"body", "<html>"}}
                              << GroupQrErrorType::unknown << "<unknown>";
  }
  void groupResolveFailures() {
    QFETCH(QString, code);
    QFETCH(Json, failure);
    // The script has to be in place before the call. Its path has no /v1 prefix and takes the code
    // unescaped, which fits because the scripted rows all use "club".
    if (!failure.is_null())
      QVERIFY(svc_->failNext(QStringLiteral("/sessions/group/qr/resolve/") + code, failure));
    GroupQrService groups;
    groups.bindClient(auth_->binder());
    const auto read = test::finish(groups.resolveCodeDetailed(code));
    QVERIFY(read && !read->info);
    QTEST(*read->errorType, "type");
    QTEST(read->message, "message");
  }

  // The own codes come with their share links; a group's only for its members.
  void ownCodes() {
    FriendQrService friends;
    friends.bindClient(auth_->binder());
    // Two optionals are nested: the outer one says that finish got a result, the inner one whether
    // there is a code.
    const auto mine = test::finish(friends.fetchMyQrCode());
    QVERIFY(mine && *mine);
    QCOMPARE((*mine)->shareUrl, "yorb://share/u/" + DevService::alice().username);
    GroupQrService groups;
    groups.bindClient(auth_->binder());
    const auto team = test::finish(groups.fetchGroupQrCode(QStringLiteral(" s_team ")));
    QVERIFY(team && *team);
    // The code field keeps the raw text, and just the share link carries the encoded form.
    QCOMPARE((*team)->code, QStringLiteral("team/a b"));
    QCOMPARE((*team)->shareUrl, QStringLiteral("yorb://share/g/team%2Fa%20b"));
    // The user is no member of s_club. The star opens the outer optional, so the negation tests
    // the inner one.
    QVERIFY(!*test::finish(groups.fetchGroupQrCode(QStringLiteral("s_club"))));
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    QVERIFY(!*test::finish(groups.fetchGroupQrCode(QStringLiteral("  "))));
    QCOMPARE(svc_->requests().size(), std::size_t(0));
  }

  // The group reader takes a text "0"; the own-code reader wants the number 0.
  void ownCodeReaders() {
    const Json textZero = Json::parse("{\"code\":\"0\",\"data\":{\"share_url\":\" u \"}}");
    QVERIFY(parseGroupQrResponse(textZero));
    // The link is trimmed as it is read: " u " becomes "u".
    QCOMPARE(GroupQrCode::fromJson(*parseGroupQrResponse(textZero)).shareUrl, QStringLiteral("u"));
    QVERIFY(!parseMyQrResponse(textZero));
    const Json numberZero = Json::parse("{\"code\":0,\"data\":{\"share_url\":\"u\"}}");
    QVERIFY(parseMyQrResponse(numberZero));
    // Data must be an object: an array is refused even beside the right code.
    QVERIFY(!parseMyQrResponse(Json::parse("{\"code\":0,\"data\":[]}")));
    QVERIFY(!parseGroupQrResponse(Json::parse("[0]")));
  }

  // Resolves before and after the join, so the change in membership is seen through the service
  // and not just in the join reply.
  void joinByCode() {
    GroupQrService groups;
    groups.bindClient(auth_->binder());
    QCOMPARE(test::finish(groups.resolveCodeDetailed(QStringLiteral("club")))->info->isMember,
             false);
    const auto joined = test::finish(groups.joinByCodeDetailed(QStringLiteral(" club ")));
    QVERIFY(joined && joined->ok());
    QCOMPARE(joined->group->sessionId, QStringLiteral("s_club"));
    QCOMPARE(joined->group->groupName, QStringLiteral("Club"));
    const auto after = test::finish(groups.resolveCodeDetailed(QStringLiteral("club")));
    QVERIFY(after->info->isMember);
    // The seeded member plus the user who has just joined.
    QCOMPARE(after->info->memberCount, 2);

    const auto expired = test::finish(groups.joinByCodeDetailed(QStringLiteral("old-team")));
    QCOMPARE(expired->error, QStringLiteral("<invalid>"));
    // The scripted 403 answers the next join whatever the membership is, and its empty body leaves
    // the text to the status.
    QVERIFY(svc_->failNext(QStringLiteral("/sessions/group/join_by_qr"),
                           Json{{"status", 403}, {"body", ""}}));
    QCOMPARE(test::finish(groups.joinByCodeDetailed(QStringLiteral("club")))->error,
             QStringLiteral("<unauthorized>"));
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    const auto blank = test::finish(groups.joinByCodeDetailed(QStringLiteral("   ")));
    QCOMPARE(blank->error, QStringLiteral("<invalid>"));
    QCOMPARE(svc_->requests().size(), std::size_t(0));
  }

  void joinReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("joined") << QByteArray("{\"code\":0,\"data\":{\"session_id\":\"s\"}}") << 200
                            << "";
    QTest::newRow("not an object") << QByteArray("\"x\"") << 200 << "<unknown>";
    QTest::newRow("10004 ignores msg")
        << QByteArray("{\"code\":10004,\"msg\":\"m\"}") << 200 << "<invalid>";
    // Code 7 has no text of its own and no msg is given, so the 403 supplies it. In the next row a
    // msg is present and is used, trimmed.
    QTest::newRow("403 falls back to unauthorized")
        << QByteArray("{\"code\":7}") << 403 << "<unauthorized>";
    QTest::newRow("msg wins") << QByteArray("{\"code\":7,\"msg\":\" full \"}") << 200 << "full";
    QTest::newRow("code 0 without data") << QByteArray("{\"code\":0}") << 200 << "<unknown>";
  }
  void joinReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const GroupQrResult read =
        GroupQrService::parseJoinResponse(Json::parse(body.toStdString()), status);
    QTEST(read.error, "error");
    // Ties the two together in every row: ok() holds exactly when the error text is empty.
    QCOMPARE(read.ok(), read.error.isEmpty());
  }

  // An HTTP error whose body reads as a success falls back to the status.
  void serverErrorWithSuccessBodyIsNoSuccess() {
    // Built by hand, so the mapping from error to result is tested without a request.
    http::HttpError error;
    error.kind = http::HttpErrorKind::badResponse;
    http::HttpResponse response;
    response.statusCode = 500;
    response.data = Json{{"code", 0}, {"data", Json::object()}};
    error.response = response;
    const GroupQrResolveResult read = groupResolveResultFromHttpError(error);
    QVERIFY(!read.info);
    QCOMPARE(*read.errorType, GroupQrErrorType::server);
    // A timeout carries no response. The earlier 500 is removed so that the kind alone leads to
    // the network type.
    error.kind = http::HttpErrorKind::receiveTimeout;
    error.response.reset();
    QCOMPARE(*groupResolveResultFromHttpError(error).errorType, GroupQrErrorType::network);
  }
};

YORB_TEST(QrResolveTest)
#include "QrResolveTest.moc"
