// The search box of the conversations tab: debounced, answered from the stored sessions, the
// newest search wins, and clearing the text brings the list back.
#include "ConversationListTestSupport.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "store/LocalDb.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationListController;
using Rows = std::vector<nlohmann::json>;
using RowsOutcome = core::Outcome<Rows>;

namespace {

RowsOutcome rows(std::initializer_list<const char*> ids) {
  Rows out;
  for (const char* id : ids)
    out.push_back(Json{{"session_id", id}, {"type", "group"}, {"updated_at", kT0}});
  return RowsOutcome::success(std::move(out));
}

} // namespace

class ConversationListSearchTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void cleanupTestCase() { awaitTask(store::LocalDb::switchUser(std::nullopt)); }

  // Over the store: the text, trimmed, after 200 ms of quiet; the results stay through live
  // changes until the text is cleared.
  void debouncedSearchAndClear() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    for (const char* id : {"s1", "s2", "s3"})
      QVERIFY(storeSession(Json{{"session_id", id}, {"type", "group"}, {"updated_at", kT0}}));
    QVERIFY(storeSession(Json{{"session_id", "s1"}, {"title", "alpha team"}}));
    QVERIFY(storeSession(Json{{"session_id", "s2"}, {"title", "beta"}}));
    QVERIFY(storeSession(Json{{"session_id", "s3"}, {"last_message", "alphabet soup"}}));
    ListHarness h;
    h.setSessions({SessionOf("live").group().at(kT0)});
    h.start();

    h.list->setSearchText(QStringLiteral(" alph"));
    h.clock().advance(150);
    h.list->setSearchText(QStringLiteral(" alpha "));
    h.clock().advance(199);
    QCOMPARE(h.list->searchGeneration(), 0);
    h.clock().advance(1);
    QCOMPARE(h.list->searchGeneration(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(h.keys(), spaced("session:s1 session:s3"), 5000);
    h.setSessions({SessionOf("live2").group().at(kT0)});
    h.list->reload();
    h.list->refreshIfUnreadChanged();
    QCOMPARE(h.keys(), spaced("session:s1 session:s3"));
    h.list->setSearchText(QStringLiteral("  "));
    h.clock().advance(200);
    QCOMPARE(h.keys(), spaced("session:live2"));
  }

  // Only the newest search shows, whichever answer comes first; a search still running when the
  // text is cleared shows nothing either.
  void olderSearchesAreDropped() {
    PendingAnswers<RowsOutcome> answers;
    QList<QStringList> asked;
    ListHarness h;
    h.searchRows = [&](QStringList keywords) {
      asked << keywords;
      return answers.next();
    };
    h.setSessions({SessionOf("live").group().at(kT0)});
    h.start();
    QSignalSpy changed(h.list.get(), &ConversationListController::itemsChanged);

    h.list->setSearchText(QStringLiteral("alpha"));
    h.clock().advance(200);
    h.list->setSearchText(QStringLiteral("beta"));
    h.clock().advance(200);
    QCOMPARE(asked, (QList<QStringList>{{QStringLiteral("alpha")}, {QStringLiteral("beta")}}));
    answers.answer(1, rows({"s2"}));
    answers.answer(0, rows({"s1", "s3"}));
    QCOMPARE(h.keys(), spaced("session:s2"));
    QCOMPARE(changed.count(), 1);

    h.list->setSearchText(QStringLiteral("alpha"));
    h.clock().advance(200);
    h.list->setSearchText(QString());
    h.clock().advance(200);
    QCOMPARE(h.keys(), spaced("session:live"));
    answers.answer(2, rows({"s1"}));
    QCOMPARE(h.keys(), spaced("session:live"));
  }
};

YORB_TEST(ConversationListSearchTest)
#include "ConversationListSearchTest.moc"
