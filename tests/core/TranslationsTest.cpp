/*
 * Checks how JSON text becomes a translation table and how keys and @-parameters are looked up in
 * it. The table set by one test is shared by all lookups, so it is emptied after every test.
 */
#include "TestRegistry.h"

#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb::i18n;

class TranslationsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void cleanup() { setTranslationTable({}); }

  void lookup() {
    setTranslationTable(translationTableFromJson(
        R"({"hello":"Hi @name, @names!","empty":"","self":"self","n":3})"));
    QVERIFY(has(u"hello"));
    // An empty text, a text equal to its key and a value that is not a string all count as absent,
    // like an unknown key.
    QVERIFY(!has(u"empty") && !has(u"self") && !has(u"n") && !has(u"absent"));
    QCOMPARE(yorb::i18n::tr(u"absent"), QStringLiteral("absent"));
    QCOMPARE(yorb::i18n::tr(u"empty"), QStringLiteral("empty"));
    // The longest name wins, and a value is never expanded again.
    QCOMPARE(yorb::i18n::tr(u"hello", {{"name", "@names"}, {"names", "all"}}),
             QStringLiteral("Hi @names, all!"));
    QCOMPARE(yorb::i18n::tr(u"absent", {{"name", "x"}}), QStringLiteral("absent"));
    QCOMPARE(applyParams(QStringLiteral("a@ b@"), {{"x", "y"}}), QStringLiteral("a@ b@"));
  }

  void malformedFileGivesEmptyTable() {
    QVERIFY(translationTableFromJson("[\"a\"]").isEmpty());
    QVERIFY(translationTableFromJson("{\"a\":").isEmpty());
  }
};

YORB_TEST(TranslationsTest)
#include "TranslationsTest.moc"
