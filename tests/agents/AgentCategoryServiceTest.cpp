/*
 * Drives the category service against a signed-in local service and a preferences file in a
 * temporary folder, so that requests, the list in memory and the cached copy can be checked
 * against each other. init builds all of these anew for user 1001, and the service reaches the
 * user id and the store through lambdas that read the fixture at the time of the call. failNext
 * scripts the next reply of a path and therefore comes before the call it is meant for. finish
 * waits for a call, and a LogCapture is set up before the calls whose lines it checks.
 */
#include "AgentTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentCategoryService.h"

#include <QtTest/QtTest>

using namespace yorb::agents;
using yorb::core::Preferences;
using yorb::test::finish;
using yorb::test::LogCapture;
using yorb::test::SignedInService;
using Json = nlohmann::json;

namespace {

// Keeps the order of the list, so comparing names also checks the order of the entries.
QStringList namesOf(const QList<AgentCategory>& categories) {
  QStringList out;
  for (const AgentCategory& c : categories)
    out << c.name;
  return out;
}

} // namespace

class AgentCategoryServiceTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<SignedInService> env_;
  std::unique_ptr<AgentCategoryService> service_;
  QString userId_;
  int prefsOpened_ = 0;

  QString prefsPath() const { return dir_->filePath(QStringLiteral("preferences.ini")); }
  // Opens the file the service uses, to seed the cache before a restore or to read what a change
  // wrote.
  std::shared_ptr<Preferences> prefs() { return Preferences::openFile(prefsPath()).store; }
  QString cached() {
    return prefs()->getString(QStringLiteral("agent_categories_1001")).value_or("<none>");
  }

private Q_SLOTS:
  void init() {
    yorb::test::useKeyTranslations();
    Preferences::resetForTesting();
    userId_ = QStringLiteral("1001");
    dir_ = std::make_unique<QTemporaryDir>();
    env_ = std::make_unique<SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<AgentCategoryService>();
    // The user id is read at each call, so a test switches users by assigning userId_ without
    // binding again.
    service_->bindAuth(env_->binder(), [this] { return userId_; });
    prefsOpened_ = 0;
    service_->setPreferencesSource([this] {
      // Counts the openings made by the service alone: prefs() does not go through this source, so
      // seeding the file leaves the number as it is.
      ++prefsOpened_;
      return Preferences::openFile(prefsPath());
    });
  }
  void cleanup() {
    // Goes before env_, whose binder it was given.
    service_.reset();
    env_.reset();
    Preferences::setUnavailableForTesting(false);
    Preferences::resetForTesting();
  }

  // The id is trimmed for the key. An empty id and a service that was never bound both give the
  // bare prefix.
  void cacheKeyFollowsTheUser() {
    userId_ = QStringLiteral(" u1 ");
    QCOMPARE(service_->cacheKey(), QStringLiteral("agent_categories_u1"));
    userId_.clear();
    QCOMPARE(service_->cacheKey(), QStringLiteral("agent_categories_"));
    AgentCategoryService unbound;
    QCOMPARE(unbound.cacheKey(), QStringLiteral("agent_categories_"));
  }

  void restoreFromCache_data() {
    QTest::addColumn<QString>("stored"); // empty: nothing stored
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("nothing stored") << "" << QStringList{} << false;
    // Readable, but with no entries it does not count as loaded, just like a missing cache.
    QTest::newRow("empty array") << "[]" << QStringList{} << false;
    QTest::newRow("one category") << "[{\"id\":\"c1\",\"name\":\"Work\",\"sort_order\":2}]"
                                  << QStringList{"Work"} << true;
    QTest::newRow("not json") << "[{" << QStringList{} << false;
    // A number written as text is refused, not converted, and the entry is not restored without
    // it.
    QTest::newRow("bad sort order")
        << "[{\"id\":\"c1\",\"sort_order\":\"2\"}]" << QStringList{} << false;
    QTest::newRow("not a list") << "{\"id\":\"c1\"}" << QStringList{} << false;
  }
  void restoreFromCache() {
    QFETCH(QString, stored);
    if (!stored.isEmpty()) QVERIFY(prefs()->setString("agent_categories_1001", stored));
    QVERIFY(finish(service_->restoreCachedCategories()));
    // Opens nothing, in the rows where the first restore gave no list too: an empty or unreadable
    // cache is not tried again until resetState.
    QVERIFY(finish(service_->restoreCachedCategories()));
    QCOMPARE(prefsOpened_, 1); // read once per service life
    QTEST(namesOf(service_->categories.value()), "names");
    QTEST(service_->loaded.value(), "loaded");
    // After a logout the next user's cache is read.
    service_->resetState();
    QVERIFY(service_->categories.value().isEmpty());
    QVERIFY(finish(service_->restoreCachedCategories()));
    QCOMPARE(prefsOpened_, 2);
  }

  void missingStoreWarnsOnce() {
    // Replaces the source from init before anything has been read. Both calls below then run
    // without a store, yet only one warning may appear.
    service_->setPreferencesSource([] { return Preferences::Opened{nullptr, "no plugin"}; });
    LogCapture log;
    QVERIFY(finish(service_->restoreCachedCategories()));
    QVERIFY(finish(service_->refreshCategories()));
    QCOMPARE(log.matching("Preference store unavailable").size(), 1);
    QVERIFY(service_->loaded.value()); // the load itself went on
  }

  void changesAndCache() {
    const auto work = *finish(service_->createCategory("Work", "0"));
    QVERIFY(work);
    const auto child = *finish(service_->createCategory("Bots", work->id));
    QVERIFY(child);
    QCOMPARE(child->parentId, work->id);
    QCOMPARE(namesOf(service_->categories.value()), (QStringList{"Work", "Bots"}));

    // The indexes 0 and 1 below count the updates from here on, without the creates.
    env_->clearRequests();
    const auto renamed = *finish(service_->updateCategory(work->id, "Jobs", "0"));
    QVERIFY(renamed);
    // The whole body is compared, which shows that an omitted sort order is not sent at all. The
    // next update passes 7 and does send it.
    QCOMPARE(env_->requests("/agents/categories/" + work->id).at(0)["body"],
             (Json{{"name", "Jobs"}, {"parent_id", "0"}}));
    const auto moved = *finish(service_->updateCategory(work->id, "Jobs", "0", 7));
    QCOMPARE(moved->sortOrder, 7);
    QCOMPARE(env_->requests("/agents/categories/" + work->id).at(1)["body"]["sort_order"], Json(7));
    QCOMPARE(namesOf(service_->categories.value()), (QStringList{"Jobs", "Bots"}));

    // Deleting the parent leaves its child in the list, but outside the tree.
    QVERIFY(*finish(service_->deleteCategory(work->id)));
    QCOMPARE(namesOf(service_->categories.value()), QStringList{"Bots"});
    // Bots still names the deleted id as its parent, so nothing leads to it from the top level
    // "0".
    QVERIFY(buildAgentCategoryTree(service_->categories.value()).isEmpty());

    // The cache holds the list as it is now, and a fresh load agrees with it.
    const Json cache = Json::parse(cached().toStdString());
    // toJson writes its keys in a fixed order while Json sorts them; dumping and parsing again
    // brings both sides to the same type before they are compared.
    QCOMPARE(cache, (Json::array({Json::parse(child->toJson().dump())})));
    QVERIFY(finish(service_->refreshCategories()));
    QCOMPARE(service_->categories.value(), QList<AgentCategory>{*child});
    QVERIFY(service_->loaded.value());
  }

  void changeFailures_data() {
    QTest::addColumn<QByteArray>("body"); // scripted reply of the create
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<bool>("logged");
    // The msg is trimmed before it becomes the error text.
    QTest::newRow("refusal") << QByteArray("{\"code\":10005,\"msg\":\" slow \"}") << "slow" << true;
    // Code 10001 still sets the error text but leaves no log line; the load treats it as silent
    // too.
    QTest::newRow("unauthorized") << QByteArray("{\"code\":10001,\"msg\":\"expired\"}") << "expired"
                                  << false;
    QTest::newRow("null msg") << QByteArray("{\"code\":3,\"msg\":null}") << "<common_unknown_error>"
                              << true;
    // Code 0 alone is not success: data that cannot be read as a category fails the create.
    QTest::newRow("data not an object") << QByteArray("{\"code\":0,\"data\":[]}")
                                        << "AgentCategory expects a map, got array" << true;
  }
  void changeFailures() {
    QFETCH(QByteArray, body);
    QVERIFY(
        env_->service.failNext("/agents/categories/create", Json{{"body", body.toStdString()}}));
    LogCapture log;
    const auto created = finish(service_->createCategory("Work", "0"));
    // The outer value tells that the call ended, the inner one is empty because no category came
    // of it.
    QVERIFY(created && !*created);
    QTEST(service_->errorText(), "errorText");
    QFETCH(bool, logged);
    QCOMPARE(log.matching("[AgentCategoryService][createCategory]").size(), logged ? 1 : 0);
    QVERIFY(service_->categories.value().isEmpty());
    // A failed create does not write the cache either, not even as an empty array.
    QCOMPARE(cached(), QStringLiteral("<none>"));
  }

  void loadFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged"); // empty: no line
    // Entry a is readable, but b makes the whole list fail; a is not taken over alone.
    QTest::newRow("text sort order fails the list")
        << 200
        << QByteArray("{\"code\":0,\"data\":[{\"id\":\"a\"},{\"id\":\"b\",\"sort_order\":\"3\"}]}")
        << "[AgentCategoryService][loadCategories] AgentCategory.sort_order expects integer number";
    QTest::newRow("code 10001") << 200 << QByteArray("{\"code\":10001,\"msg\":\"expired\"}") << "";
    QTest::newRow("HTTP 401") << 401 << QByteArray("{\"msg\":\"who\"}") << "";
    QTest::newRow("code 10005 logs its msg")
        << 200 << QByteArray("{\"code\":10005,\"msg\":\"slow\"}")
        << "[AgentCategoryService][loadCategories] slow";
    // 0.0 is a fraction and not the integer 0, so this reply is a failure and its msg is logged.
    QTest::newRow("fraction code") << 200 << QByteArray("{\"code\":0.0,\"msg\":\"odd\"}")
                                   << "[AgentCategoryService][loadCategories] odd";
    // The body is not JSON and has no msg, so the line is made from the HTTP status.
    QTest::newRow("HTTP 429 text")
        << 429 << QByteArray("wait")
        << "[AgentCategoryService][loadCategories] HTTP 429: Too Many Requests";
  }
  void loadFailures() {
    // Gives the list an entry to lose: with an empty list, a failed load that cleared it would go
    // unnoticed.
    const auto kept = *finish(service_->createCategory("Kept", "0"));
    QVERIFY(kept);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QVERIFY(env_->service.failNext("/agents/categories/list",
                                   Json{{"status", status}, {"body", body.toStdString()}}));
    LogCapture log;
    QVERIFY(finish(service_->refreshCategories()));
    QCOMPARE(service_->categories.value(), QList<AgentCategory>{*kept});
    QVERIFY(!service_->loaded.value());
    // Unlike a failed create, a failed load shows up in the log at most and sets no error text.
    QVERIFY(service_->errorText().isEmpty());
    QFETCH(QString, logged);
    const QStringList lines = log.matching("[AgentCategoryService]");
    if (logged.isEmpty()) {
      QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first()));
    }
  }

  void refreshJoinsTheRunningLoad() {
    env_->clearRequests();
    // The delay keeps the first load running while the second refresh is called.
    QVERIFY(env_->service.failNext("/agents/categories/list", Json{{"delay_ms", 200}}));
    auto first = service_->refreshCategories();
    auto second = service_->refreshCategories();
    QVERIFY(finish(first));
    // Checked without waiting: the joined call has to be done as soon as the first one is.
    QVERIFY(second.isFinished());
    QCOMPARE(env_->requests("/agents/categories/list").size(), 1u);
  }

  // The service accepted the change: a cache that cannot be written does not undo that.
  void acceptedChangeSurvivesACacheWriteFailure() {
    // Makes sure the file exists, since removing a missing file would fail the next check.
    QVERIFY(prefs()->setString("probe", "x"));
    QVERIFY(QFile::remove(prefsPath()));
    QVERIFY(QDir().mkpath(prefsPath())); // the store's file is now a folder
    LogCapture log;
    const auto created = finish(service_->createCategory("Work", "0"));
    QVERIFY(created && *created);
    QCOMPARE(namesOf(service_->categories.value()), QStringList{"Work"});
    QVERIFY(service_->errorText().isEmpty());
    QCOMPARE(
        log.matching("[AgentCategoryService][createCategory] Category cache not written").size(),
        1);
  }
};

YORB_TEST(AgentCategoryServiceTest)
#include "AgentCategoryServiceTest.moc"
