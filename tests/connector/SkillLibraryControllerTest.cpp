// The skill library's client against the local service: what counts as an OK reply, how a skill
// is read, and the list, content, create, update and delete requests with their failures.
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/skills/SkillLibraryController.h"
#include "core/http/HttpClient.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using connector::SkillLibraryController;
using connector::SkillRecord;
using Json = nlohmann::json;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

QStringList namesOf(const QList<SkillRecord>& skills) {
  QStringList out;
  for (const SkillRecord& s : skills)
    out << s.name;
  return out;
}

struct LibraryFixture {
  SignedInService signedIn;
  SkillLibraryController controller{signedIn.service.baseUrl().toString()};
  LibraryFixture() { signedIn.binder()(controller.client()); }
  bool ready() const { return signedIn.ready(); }
  bool run(core::Task<bool> task) { return awaitTask(task).value_or(false); }
};

} // namespace

class SkillLibraryControllerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void okReplies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("code 0") << 200 << Json{{"code", 0}} << true;
    QTest::newRow("code 0 wins over an error status") << 500 << Json{{"code", 0}} << true;
    QTest::newRow("no code with 2xx") << 201 << Json{{"data", {}}} << true;
    QTest::newRow("no code with 502 is no success") << 502 << Json{{"msg", "bad gateway"}} << false;
    QTest::newRow("a non-zero code") << 200 << Json{{"code", 10003}} << false;
    QTest::newRow("not an object") << 200 << Json("ok") << false;
    QTest::newRow("code as text 0") << 200 << Json{{"code", "0"}} << true;
  }
  void okReplies() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(bool, ok);
    QCOMPARE(SkillLibraryController::isOk(status, body), ok);
  }

  void recordsRead_data() {
    QTest::addColumn<Json>("item");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("system");
    QTest::newRow("version as text") << Json{{"version", "3"}} << qint64(3) << false;
    QTest::newRow("version as a number") << Json{{"version", 4}} << qint64(4) << false;
    QTest::newRow("not a number") << Json{{"version", "x"}} << qint64(1) << false;
    QTest::newRow("missing") << Json{{"owner_id", 0}} << qint64(1) << true;
  }
  void recordsRead() {
    QFETCH(Json, item);
    QFETCH(qint64, version);
    QFETCH(bool, system);
    const SkillRecord record = SkillRecord::fromJson(item);
    QCOMPARE(record.version, version);
    QCOMPARE(record.isSystem(), system);
  }

  void listsAndChangesTheLibrary() {
    LibraryFixture f;
    QVERIFY(f.ready());
    QVERIFY(f.run(f.controller.list()));
    QCOMPARE(namesOf(f.controller.skills.value()),
             QStringList({"yorb-basics", "code-review", "release-notes"}));
    QVERIFY(!f.controller.loading.value());
    const SkillRecord review = f.controller.skills.value().at(1);
    QCOMPARE(review.version, 3); // sent as the text "3"
    QVERIFY(review.content.isEmpty());
    const auto fetched = awaitTask(f.controller.getContent(review.id));
    QVERIFY(fetched && *fetched);
    QVERIFY((*fetched)->content.startsWith(QStringLiteral("# Code review")));

    QVERIFY(f.run(f.controller.create(QStringLiteral("notes"), QStringLiteral("Take notes."))));
    QCOMPARE(f.controller.skills.value().size(), 4);
    const SkillRecord created = f.controller.skills.value().last();
    QVERIFY(f.run(f.controller.update(created.id, QStringLiteral("notes2"), QStringLiteral("x"))));
    QCOMPARE(f.controller.skills.value().last().name, QStringLiteral("notes2"));
    QCOMPARE(f.controller.skills.value().last().version, 2);
    QVERIFY(f.run(f.controller.deleteSkill(created.id)));
    QCOMPARE(f.controller.skills.value().size(), 3);
    // The system skill is refused by the service.
    QVERIFY(!f.run(f.controller.deleteSkill(QStringLiteral("sys_yorb_basics"))));
    QCOMPARE(f.controller.skills.value().size(), 3);
  }

  void failedRepliesKeepTheList_data() {
    QTest::addColumn<Json>("spec");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::newRow("a proxy's 502 without code")
        << Json{{"status", 502}, {"body", "{\"msg\":\"bad gateway\"}"}} << false << 3;
    QTest::newRow("an HTML error page")
        << Json{{"status", 503}, {"body", "<html>down</html>"}} << false << 3;
    QTest::newRow("a service code") << Json{{"code", 10003}} << false << 3;
    QTest::newRow("code 0 without items empties the list")
        << Json{{"status", 500}, {"body", "{\"code\":0,\"data\":{}}"}} << true << 0;
  }
  void failedRepliesKeepTheList() {
    QFETCH(Json, spec);
    QFETCH(bool, ok);
    QFETCH(int, count);
    LibraryFixture f;
    QVERIFY(f.ready());
    QVERIFY(f.run(f.controller.list()));
    QVERIFY(f.signedIn.service.failNext(QStringLiteral("/skills"), spec));
    QCOMPARE(f.run(f.controller.list()), ok);
    QCOMPARE(f.controller.skills.value().size(), count);
    QVERIFY(!f.controller.loading.value());
  }

  void idsAreOnePathSegment() {
    LibraryFixture f;
    QVERIFY(f.ready());
    f.signedIn.clearRequests();
    QVERIFY(!f.run(
        f.controller.update(QStringLiteral("a/b?c"), QStringLiteral("n"), QStringLiteral("c"))));
    const Json requests = f.signedIn.service.requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0]["path"], Json("/v1/skills/a%2Fb%3Fc"));
    // "." and ".." cannot be a segment: nothing is sent.
    QVERIFY(!f.run(f.controller.deleteSkill(QStringLiteral(".."))));
    QCOMPARE(f.signedIn.service.requests().size(), size_t(1));
  }
};

YORB_TEST(SkillLibraryControllerTest)
#include "SkillLibraryControllerTest.moc"
