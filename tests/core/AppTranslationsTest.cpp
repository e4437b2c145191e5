/*
 * Checks how locale names are parsed, how translation tables are loaded and looked up, and how the
 * chosen locale is saved. Rows come from a slot whose name ends in _data, and the slot without
 * that ending runs once for each row. Most loading tests hand loadTranslations() a reader of their
 * own, so they decide what an asset holds or record which assets are asked for. The installed
 * tables are process-wide state, so a test that installs some ends by putting an empty table in
 * their place. The preference store is shared as well, and cleanup() resets it between tests.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/AppTranslations.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/SupportedLanguages.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::i18n;
using yorb::core::Preferences;
using yorb::test::awaitTask;

// Test columns are carried by Qt's meta-type system, and these declarations make the two optional
// types used as columns known to it.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<yorb::i18n::AppLocale>)

namespace {

// What a table is by the JSON standard's strict reading: an object, its values in their text form.
std::optional<TranslationTable> strictTable(const QByteArray& bytes) {
  // The last argument turns exceptions off, so text that does not parse gives a discarded value.
  // That value is not an object either, so one check below covers both broken JSON and a different
  // kind of document.
  const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  TranslationTable table;
  // The parsed object holds a key once, with the last value given for it: {"a":"1","a":"2"} yields
  // only a = "2". A value that is not text goes in as its JSON form, so the number 3 becomes "3".
  for (auto it = doc.begin(); it != doc.end(); ++it)
    table.insert(QString::fromStdString(it.key()),
                 it.value().is_string() ? QString::fromStdString(it.value().get<std::string>())
                                        : QString::fromStdString(it.value().dump()));
  return table;
}

// Reads the asset directly, past the installed tables, so that a result of tr() can be compared
// with it. The code must name an asset that exists and parses, since both optionals are
// dereferenced without a test.
QString shippedText(const char* code, const char* key) {
  return translationTableFromAsset(
             *readBundledAsset(QStringLiteral("assets/i18n/%1.json").arg(code)))
      ->value(QString::fromLatin1(key));
}

} // namespace

// The temporary directory is a member so that it exists for as long as the tests run and is
// removed together with the test object.
class AppTranslationsTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  // Runs once before the first test, so a data path taken from XDG_DATA_HOME leads into the
  // temporary directory and not to the user's own data.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  // Runs after each test and each data row, even when a failed check has returned early. A test
  // may therefore leave the store unavailable.
  void cleanup() {
    Preferences::setUnavailableForTesting(false);
    Preferences::resetForTesting();
  }

  void localeFromCode_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("locale"); // empty: none
    // The code is passed as an optional, so that an empty code and no code at all remain two
    // different rows.
    const auto row = [](const char* name, std::optional<QString> code, const char* locale) {
      QTest::newRow(name) << code << QString::fromLatin1(locale);
    };
    row("zh-CN", QStringLiteral("zh-CN"), "zh_CN");
    // Neither the separator nor the letter case matters, and the result is in the supported
    // spelling.
    row("ZH_cn", QStringLiteral("ZH_cn"), "zh_CN");
    row("zh", QStringLiteral("zh"), "zh_CN");
    // Where the region or script has no locale of its own, the language decides: pt_PT is answered
    // with pt_BR.
    row("pt_PT by its language", QStringLiteral("pt_PT"), "pt_BR");
    row("zh_Hant_TW by its language", QStringLiteral("zh_Hant_TW"), "zh_CN");
    row("ar", QStringLiteral("ar"), "ar");
    row("AR", QStringLiteral("AR"), "ar");
    row("en_US", QStringLiteral("en_US"), "en_US");
    row("hi-IN", QStringLiteral("hi-IN"), "hi_IN");
    row("x", QStringLiteral("x"), "");
    row("empty", QString(), "");
    row("none", std::nullopt, "");
  }
  void localeFromCode() {
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, locale);
    const std::optional<AppLocale> found = yorb::i18n::localeFromCode(code);
    QCOMPARE(found ? found->code() : QString(), locale);
  }

  // A locale name as the system writes it, read into its parts: POSIX and BCP 47 separators, an
  // encoding or modifier cut off, variants after the parts ignored, and no part from what is not
  // plain ASCII letters (or three digits for a region).
  void localeNamePartsAsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts"); // language, script, country
    // The input doubles as the row's name. It is read as UTF-8 because some rows hold letters
    // outside ASCII.
    const auto row = [](const char* name, QStringList parts) {
      QTest::newRow(name) << QString::fromUtf8(name) << parts;
    };
    row("zh_Hant_CN", {"zh", "Hant", "CN"});
    row("ZH-hANT-tw", {"zh", "Hant", "TW"});
    row("zh-SG", {"zh", "", "SG"});
    row("en_US.UTF-8@euro", {"en", "", "US"});
    // The modifier names a script, but it is cut off with the @ and must not turn up as the script
    // part.
    row("sr_RS@latin", {"sr", "", "RS"});
    row(" en_GB ", {"en", "", "GB"});
    row("es-419", {"es", "", "419"});
    row("zh", {"zh", "", ""});
    row("en_US_POSIX", {"en", "", "US"});
    row("en_US_Latn", {"en", "", "US"});
    // The script place is already taken, and a second script does not pass for a country, so the
    // country stays empty.
    row("en_Hant_Latn", {"en", "Hant", ""});
    row("de_1996", {"de", "", ""});
    // The empty part between the separators is not skipped over, so US is not picked up as the
    // country.
    row("en__US", {"en", "", ""});
    // Eight letters are the longest language accepted. With nine, as in the next row, the country
    // is dropped along with the language.
    row("abcdefgh_US", {"abcdefgh", "", "US"});
    row("abcdefghi_US", {"", "", ""});
    row("C", {"", "", ""});
    row("C.UTF-8", {"", "", ""});
    row("é_FR", {"", "", ""});
    row("fr_ÉÉ", {"fr", "", ""});
    // These are digits in Unicode but not in ASCII, so a test such as QChar::isDigit() would be
    // too wide for a region.
    row("fr_١٢٣", {"fr", "", ""});
    row("", {"", "", ""});
  }
  void localeNamePartsAsWritten() {
    QFETCH(QString, name);
    QFETCH(QStringList, parts);
    const LocaleNameParts read = localeNameParts(name);
    // The outer parentheses keep the commas of the braced list from being taken as separators of
    // the macro's arguments.
    QCOMPARE((QStringList{read.language, read.script, read.country}), parts);
  }

  // Arabic is the one supported language written right to left; an unknown language or none
  // stays left to right.
  void layoutDirectionFollowsTheLanguage_data() {
    QTest::addColumn<std::optional<AppLocale>>("locale");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("ar") << std::optional<AppLocale>({"ar", ""}) << true;
    QTest::newRow("ar_EG") << std::optional<AppLocale>({"ar", "EG"}) << true;
    // Rows are made from the supported codes, so a new language is covered at once and expected to
    // run left to right. One written the other way needs a row of its own and an exception like
    // the one for ar.
    for (const auto& code : yorb::i18n::translationLocaleCodes()) {
      if (code == u"ar") continue;
      QTest::newRow(qPrintable(code)) << yorb::i18n::localeFromCode(code) << false;
    }
    QTest::newRow("unknown") << std::optional<AppLocale>({"zz", ""}) << false;
    QTest::newRow("empty") << std::optional<AppLocale>({"", ""}) << false;
    QTest::newRow("none") << std::optional<AppLocale>() << false;
  }
  void layoutDirectionFollowsTheLanguage() {
    QFETCH(std::optional<AppLocale>, locale);
    QFETCH(bool, rightToLeft);
    QCOMPARE(yorb::i18n::layoutDirectionOf(locale),
             rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  }

  // A locale whose asset is missing, broken or not an object is left out with its alias; the
  // others load, with every value in text form.
  void loadTranslationsSkipsBrokenLocales() {
    // ko_KR is cut short, de_DE is valid JSON but an array, and the locales not listed have no
    // asset. The values in en_US are of mixed types to show the conversion to text.
    const QHash<QString, QByteArray> assets{
        {"assets/i18n/en_US.json",
         "{\"greeting\":\"Hello\",\"count\":3,\"ratio\":2.5,\"on\":true}"},
        {"assets/i18n/zh_CN.json", "{\"greeting\":\"你好\"}"},
        {"assets/i18n/ko_KR.json", "{\"greeting\":"},
        {"assets/i18n/de_DE.json", "[\"Hallo\"]"},
        {"assets/i18n/ar.json", "{\"greeting\":\"مرحبا\"}"},
    };
    // An absent asset gives nullopt and not empty bytes, which keeps "missing" apart from
    // "broken". The map is held by reference and tables may be read late, so it has to outlive the
    // loaded translations.
    const auto read = [&assets](const QString& path) -> std::optional<QByteArray> {
      if (!assets.contains(path)) return std::nullopt;
      return assets.value(path);
    };
    const auto loaded = awaitTask(loadTranslations(read));
    QVERIFY(loaded);
    QVERIFY(!loaded->table("ko").has_value());
    QVERIFY(!loaded->table("de_DE").has_value());
    QStringList codes = loaded->codes();
    codes.sort();
    // Three good assets give five codes, because en_US and zh_CN also answer to en and zh. The
    // plain ar has no shorter form.
    QCOMPARE(codes, QStringList({"ar", "en", "en_US", "zh", "zh_CN"}));
    const TranslationTable en = loaded->table("en_US").value_or(TranslationTable());
    QCOMPARE(en.value("count"), QStringLiteral("3"));
    QCOMPARE(en.value("ratio"), QStringLiteral("2.5"));
    QCOMPARE(en.value("on"), QStringLiteral("true"));
    QCOMPARE(loaded->table("zh").value_or(TranslationTable()).value("greeting"),
             QStringLiteral("你好"));
  }

  // Installing a locale reads its assets and en_US, each once, however often the tables are
  // copied or installed; another locale's asset is read when that locale is switched to.
  void assetsAreReadWhenTheirLocaleIsNeeded() {
    // The list is shared with the reader, so copies of the reader held by the translations add to
    // the same list that the test looks at.
    auto reads = std::make_shared<QStringList>();
    const auto read = [reads](const QString& path) {
      *reads << path;
      return readBundledAsset(path);
    };
    const auto loaded = awaitTask(loadTranslations(read));
    QVERIFY(loaded);
    // Loading on its own reads nothing; the first install does.
    QVERIFY(reads->isEmpty());
    installTranslations(*loaded, AppLocale{"zh", "CN"});
    QCOMPARE(*reads, QStringList({"assets/i18n/en_US.json", "assets/i18n/zh_CN.json"}));
    QCOMPARE(yorb::i18n::tr(u"login_btn"), shippedText("zh_CN", "login_btn"));
    const AppTranslations copy = *loaded;
    installTranslations(copy, AppLocale{"zh", "CN"});
    // There is no separate asset for de_AT, so de_DE serves it. Only that one is added to the
    // list, as en_US has been read already.
    installTranslations(*installedTranslations(), AppLocale{"de", "AT"});
    QCOMPARE(*reads, QStringList({"assets/i18n/en_US.json", "assets/i18n/zh_CN.json",
                                  "assets/i18n/de_DE.json"}));
    QCOMPARE(yorb::i18n::tr(u"login_btn"), shippedText("de_DE", "login_btn"));
    setTranslationTable({});
  }

  // However an asset is read, a table comes out as the strict reading gives it, or no table.
  void tableFromAssetReadsStrictly_data() {
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char* name, QByteArray bytes) { QTest::newRow(name) << bytes; };
    row("texts", "{\"a\":\"x\",\"b\":\"y z\"}");
    row("a later key wins", "{\"a\":\"1\",\"a\":\"2\"}");
    row("escapes", "{\"a\":\"\\u00e9\\ud83d\\ude00\\n\\t\\/\\\"\"}");
    row("a lone escaped surrogate", "{\"a\":\"\\ud800\"}");
    row("a raw tab in a text", "{\"a\":\"tab\there\"}");
    row("a raw line break in a key", "{\"a\nb\":\"x\"}");
    row("a number among texts", "{\"a\":\"x\",\"n\":3}");
    row("nested", "{\"a\":{\"b\":\"c\"}}");
    row("byte order mark", "\xef\xbb\xbf{\"a\":\"x\"}");
    row("spaces around", " \n{\"a\":\"x\"}\n ");
    row("empty object", "{}");
    row("invalid UTF-8", "{\"a\":\"\xff\"}");
    row("encoded surrogate", "{\"a\":\"\xed\xa0\x80\"}");
    row("trailing comma", "{\"a\":\"x\",}");
    row("trailing text", "{\"a\":\"x\"} x");
    // The length is given because a plain literal would end at the NUL: nine characters of JSON
    // and the NUL make 10.
    row("trailing NUL", QByteArray("{\"a\":\"x\"}\0", 10));
    row("a NUL in a text", QByteArray("{\"a\":\"x\0y\"}", 11));
    row("cut short", "{\"a\":\"x");
    row("an array", "[\"x\"]");
    // A reader that steps over the character after a backslash must notice that the bytes end
    // here.
    row("a backslash at the end", "{\"a\":\"x\\");
  }
  void tableFromAssetReadsStrictly() {
    QFETCH(QByteArray, bytes);
    const std::optional<TranslationTable> table = translationTableFromAsset(bytes);
    // The strict reading supplies the expected result, so a new row needs nothing but its bytes.
    const std::optional<TranslationTable> strict = strictTable(bytes);
    // Checked first, so that the line below dereferences the strict table only when there is one.
    QCOMPARE(table.has_value(), strict.has_value());
    if (table) QCOMPARE(*table, *strict);
  }

  // The shipped assets are in the application's bundle: eleven locales and ten aliases.
  void bundledTablesLoad() {
    const auto loaded = awaitTask(loadTranslations());
    QVERIFY(loaded);
    // This number goes up with each locale added, by two if the locale also brings an alias for
    // its language.
    QCOMPARE(loaded->codes().size(), 21);
    for (const QString& code : translationLocaleCodes())
      QVERIFY2(!loaded->table(code).value_or(TranslationTable()).isEmpty(), qPrintable(code));
  }

  // Lookup goes from the full code to the language to en_US, then to the key itself.
  void installedLookupFallsBack() {
    AppTranslations translations;
    // Each key is present in one table more than the key before it, so a, b and c each stop at a
    // different step of the lookup.
    translations.insert("en_US", {{"a", "A-en"}, {"b", "B-en"}, {"c", "C-en"}});
    translations.insert("pt", {{"b", "B-pt"}, {"c", "C-pt"}});
    translations.insert("pt_PT", {{"c", "C-pt_PT"}});
    installTranslations(translations, AppLocale{"pt", "PT"});
    QCOMPARE(yorb::i18n::tr(u"a"), QStringLiteral("A-en"));
    QCOMPARE(yorb::i18n::tr(u"b"), QStringLiteral("B-pt"));
    QCOMPARE(yorb::i18n::tr(u"c"), QStringLiteral("C-pt_PT"));
    QCOMPARE(yorb::i18n::tr(u"missing_key"), QStringLiteral("missing_key"));
    QCOMPARE(currentAppLocale(), std::optional<AppLocale>(AppLocale{"pt", "PT"}));
    setTranslationTable({});
  }

  void savedLocale() {
    // The star takes off what awaitTask() puts around the task's result. What is left is the
    // optional locale, so nullopt here means that no locale was found.
    QCOMPARE(*awaitTask(loadSavedLocale()), std::nullopt); // nothing saved
    saveAppLocale(AppLocale{"ar", {}});
    QCOMPARE(openLocalePreferences()->getString(kAppLocaleKey), std::optional<QString>("ar"));
    // Written past saveAppLocale() and with a hyphen, to show that loading accepts other spellings
    // than the saved one.
    openLocalePreferences()->setString(kAppLocaleKey, "zh-CN");
    QCOMPARE(*awaitTask(loadSavedLocale()), std::optional<AppLocale>(AppLocale{"zh", "CN"}));
    openLocalePreferences()->setString(kAppLocaleKey, "x");
    QCOMPARE(*awaitTask(loadSavedLocale()), std::nullopt);

    // Comes last, since nothing can be stored from here on; cleanup() makes the store available
    // again.
    Preferences::setUnavailableForTesting(true);
    yorb::test::LogCapture log;
    QCOMPARE(*awaitTask(loadSavedLocale()), std::nullopt);
    saveAppLocale(AppLocale{"en", "US"});
    // Both the load and the save above meet the missing store, yet one warning is expected.
    QCOMPARE(log.count("⚠️ Preference store unavailable, locale persistence skipped"), 1);
  }
};

YORB_TEST(AppTranslationsTest)
#include "AppTranslationsTest.moc"
