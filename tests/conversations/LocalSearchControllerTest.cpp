// The local search page's state: words from the route arguments search at once, the field's
// words become the terms, a blank field forgets the result, loading covers only the search.
#include "TestAwait.h"
#include "TestRegistry.h"

#include "conversations/LocalSearchController.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::LocalSearchController;
using conversations::LocalSearchResult;

class LocalSearchControllerTest : public QObject {
  Q_OBJECT
  QList<QStringList> searched_;
  LocalSearchResult answer_;

  // Stands in for the real search: it notes the terms of each call and answers with answer_ as it
  // is at that moment.
  LocalSearchController::Search search() {
    // The terms come by value, so they live in the coroutine itself. The captured this is read
    // through the closure, which has to outlive a running search.
    return [this](QStringList terms) -> core::Task<LocalSearchResult> {
      searched_ << terms;
      co_return answer_;
    };
  }

private Q_SLOTS:
  void init() {
    searched_.clear();
    answer_ = {};
    // One hit makes the answer differ from an empty result, so a comparison with it means
    // something.
    answer_.sessions << store::LocalSessionHit{"s1", "Work", "group", "", "", ""};
  }

  void routeArgumentsFillTheField_data() {
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("field");
    // The blank entry is dropped, the number 7 becomes text and "word " is trimmed, which leaves
    // "7 word".
    QTest::newRow("blank, number, word")
        << QVariant(QVariantMap{{"keywords", QVariantList{" ", 7, "word "}}}) << "7 word";
    QTest::newRow("no keywords") << QVariant(QVariantMap{{"other", QVariantList{"x"}}}) << "";
    // A plain string under the right key is ignored, not taken as a single word.
    QTest::newRow("keywords not a list") << QVariant(QVariantMap{{"keywords", "word"}}) << "";
    QTest::newRow("only blanks") << QVariant(QVariantMap{{"keywords", QVariantList{" ", ""}}})
                                 << "";
    QTest::newRow("not a map") << QVariant(QStringList{"word"}) << "";
  }
  void routeArgumentsFillTheField() {
    QFETCH(QVariant, arguments);
    QFETCH(QString, field);
    LocalSearchController page(arguments, search());
    page.onInit();
    QCOMPARE(page.query.value(), field);
    if (field.isEmpty()) {
      // Without words no search may start, and the result stays unset rather than empty.
      QVERIFY(searched_.isEmpty());
      QVERIFY(!page.result.value());
    } else {
      // onInit() gives nothing to wait on here, so the test polls for the call and then,
      // separately, for the result, which arrives after it.
      QTRY_COMPARE_WITH_TIMEOUT(searched_.size(), 1, 2000);
      // Splitting the field "7 word" at its blank gives the same two terms that the search
      // received.
      QCOMPARE(searched_.first(), QString(field).split(u' '));
      QTRY_VERIFY_WITH_TIMEOUT(page.result.value().has_value(), 2000);
      QVERIFY(!page.loading.value());
    }
  }

  void fieldWordsAreTheTermsAndABlankFieldForgets() {
    LocalSearchController page({}, search());
    // Runs of blanks and a tab all separate words, and none of them yields an empty term.
    page.query = QStringLiteral(" a   b\tc ");
    QVERIFY(finish(page.search()));
    QCOMPARE(searched_, QList<QStringList>{(QStringList{"a", "b", "c"})});
    QCOMPARE(page.result.value(), std::optional<LocalSearchResult>(answer_));

    // The result of the first search is still set at this point, so finding it unset below proves
    // that the blank field cleared it. The count staying at 1 shows that no search ran for it.
    page.query = QStringLiteral("   ");
    QVERIFY(finish(page.search()));
    QCOMPARE(searched_.size(), 1);
    QVERIFY(!page.result.value());
  }
};

YORB_TEST(LocalSearchControllerTest)
#include "LocalSearchControllerTest.moc"
